#pragma once
// The low-level writer of a PDF file: object numbers, the framing of indirect objects and stream
// objects, the cross-reference table and the trailer. The file is written in one forward pass;
// object numbers are handed out before their objects are written, so forward references work.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/Compression.h"
#include "pdf/PdfObjRef.h"
#include "platform/base/Streams.h"

namespace seitenwerk {

// The bytes of one indirect object: a text that contains CR LF is framed as a dictionary;
// without closeObject the object stays open for a following stream.
std::string FrameObject(std::string_view text, TPdfObjRef obj, bool closeObject);
// One cross-reference line without its line end: "oooooooooo ggggg t".
std::string FormatXRefEntry(std::int64_t offset, int generation, char type);

// The data of a stream as it is handed to the writer.
using TPdfBytes = std::span<const std::uint8_t>;
TPdfBytes PdfBytes(std::string_view bytes);
TPdfBytes PdfBytes(TMemoryStream& stream);

// How a stream's dictionary states its byte count.
enum class TPdfLengthForm {
  lfDirect,    // "/Length" with the count itself
  lfIndirect,  // "/Length" with a reference to an object written right after the stream
};

struct TPdfStreamOptions {
  // Deflate the data when the document's compression is enabled; otherwise it is written as given
  // (data that is already coded: JPEG, fax, metadata).
  bool Deflate = false;
  TPdfLengthForm Length = TPdfLengthForm::lfDirect;
  // For an indirect length: the length object's number when it was allocated earlier; when
  // unassigned, the writer allocates it before it encodes the data.
  TPdfObjRef LengthObject;

  // Data written as given, with a direct length.
  static TPdfStreamOptions Stored(TPdfLengthForm length = TPdfLengthForm::lfDirect,
                                  TPdfObjRef lengthObject = TPdfObjRef()) {
    return Make(false, length, lengthObject);
  }
  // Data deflated when the document's compression is enabled.
  static TPdfStreamOptions Deflated(TPdfLengthForm length = TPdfLengthForm::lfDirect,
                                    TPdfObjRef lengthObject = TPdfObjRef()) {
    return Make(true, length, lengthObject);
  }
  static TPdfStreamOptions Make(bool deflate, TPdfLengthForm length, TPdfObjRef lengthObject = TPdfObjRef()) {
    TPdfStreamOptions options;
    options.Deflate = deflate;
    options.Length = length;
    options.LengthObject = lengthObject;
    return options;
  }
};

// What the dictionary of a stream object may depend on, known once the data is encoded.
struct TPdfStreamLength {
  std::int64_t Bytes = 0;  // the encoded byte count; encryption does not change it
  TPdfObjRef Object;       // the length object; unassigned for a direct length
  bool Flate = false;      // the data was deflated: the dictionary names /FlateDecode

  // The value of the /Length entry: "N 0 R" for an indirect length, the count for a direct one.
  std::string Value() const;
};

// Gives the dictionary text of a stream object (entries as for WriteObject) from its length.
using TPdfStreamDictionary = std::function<std::string(const TPdfStreamLength& length)>;
// Encrypts the first data.Size() bytes of a stream's encoded data in place for its object.
using TPdfStreamEncryptor = std::function<void(TMemoryStream& data, TPdfObjRef obj)>;

class TkvPDFObjectWriter;

// Where framed objects go: the file itself, or a buffer whose objects reach the file later.
class TkvPDFObjectOutput {
public:
  virtual ~TkvPDFObjectOutput() = default;
  TkvPDFObjectOutput(const TkvPDFObjectOutput&) = delete;
  TkvPDFObjectOutput& operator=(const TkvPDFObjectOutput&) = delete;

  // Bytes written so far (offsets count from the writer's start).
  std::int64_t OutputSize() { return FOutput->Size() - FStart; }
  // Writes bytes as they are.
  void WriteText(std::string_view bytes) { FOutput->WriteBuffer(bytes.data(), bytes.size()); }
  // Writes text as one indirect object (see FrameObject) and records its offset.
  void WriteObject(std::string_view text, TPdfObjRef obj, bool closeObject);
  // One stream object in one pass: the data is deflated (when options and the document say so)
  // into a single buffer, encrypted there in place, and written after the dictionary that
  // dictionary() returns for it:
  //   obj: <dictionary> "stream" CR LF <data> CR LF "endstream" CR LF "endobj" CR LF
  // followed, for an indirect length, by the length object. Returns the encoded byte count.
  std::int64_t WriteStreamObject(TPdfObjRef obj, TPdfBytes data, const TPdfStreamOptions& options,
                                 const TPdfStreamDictionary& dictionary);

protected:
  // start: the size of output where this writer's first byte goes.
  TkvPDFObjectOutput(TStream& output, std::int64_t start, TkvPDFObjectWriter& document);
  // Records that object obj starts at offset of this output.
  virtual void RecordOffset(std::int64_t offset, TPdfObjRef obj) = 0;
  TkvPDFObjectWriter& Document() { return *FDocument; }

private:
  TStream* FOutput;
  std::int64_t FStart;
  TkvPDFObjectWriter* FDocument;  // numbers and stream encoding
};

// The file: numbering, stream encoding, the cross-reference table and the trailer.
class TkvPDFObjectWriter : public TkvPDFObjectOutput {
public:
  // Appends to output, which must outlive the writer. Offsets count from where the file starts,
  // so a stream that already holds data gets a file whose offsets are right relative to its
  // header.
  explicit TkvPDFObjectWriter(TStream& output);

  TPdfObjRef LastObj() const { return TPdfObjRef(FLastObjNo); }
  // The next free object number (the first is 6).
  TPdfObjRef GetNewObjNo() { return TPdfObjRef(++FLastObjNo); }
  // Records that object obj starts at offset of the output.
  void AddXRefEntry(std::int64_t offset, TPdfObjRef obj);

  // How stream data is encoded: the compression settings are read at every stream (they stay
  // owned by the caller and must outlive the writer); without an encryptor nothing is encrypted.
  // By default streams are deflated at zlib's default level.
  void SetStreamEncoding(const TkvCompression& compression, TPdfStreamEncryptor encryptor);
  const TkvCompression& Compression() const { return *FCompression; }
  void Encrypt(TMemoryStream& data, TPdfObjRef obj) const {
    if (FEncryptor) FEncryptor(data, obj);
  }

  // "%PDF-1.4" and the binary comment line.
  void WriteHeader();
  // The cross-reference table of objects 0 … LastObj and the trailer with the given entries;
  // the file ends with "%%EOF" and no line end. A number that was handed out but never written
  // gets a null object first, so that the table stays complete.
  void WriteXRefAndTrailer(const std::string& trailerEntries);

protected:
  void RecordOffset(std::int64_t offset, TPdfObjRef obj) override { AddXRefEntry(offset, obj); }

private:
  int FLastObjNo = kResourcesObj.Number();
  // Byte offset per object number; -1 while the object is not written.
  std::vector<std::int64_t> FXRefTable;
  TkvCompression FDefaultCompression;
  const TkvCompression* FCompression = &FDefaultCompression;
  TPdfStreamEncryptor FEncryptor;
};

// Objects written ahead of their place in the file (a page's images, which follow its content
// stream): numbered and encoded by the document's writer, kept here, and appended with their
// offsets by MoveToFile.
class TkvPDFObjectBuffer : public TkvPDFObjectOutput {
public:
  explicit TkvPDFObjectBuffer(TkvPDFObjectWriter& document);

  bool Empty() { return OutputSize() == 0; }
  // Appends the buffered objects to the file, records their offsets there, and empties the
  // buffer.
  void MoveToFile();

protected:
  void RecordOffset(std::int64_t offset, TPdfObjRef obj) override { FOffsets.emplace_back(offset, obj); }

private:
  TMemoryStream FBuffer;
  std::vector<std::pair<std::int64_t, TPdfObjRef>> FOffsets;  // offset in FBuffer, object
};

}  // namespace seitenwerk
