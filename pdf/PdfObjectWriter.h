#pragma once
// The low-level writer of a PDF file: object numbers, the framing of indirect objects and stream
// objects, the cross-reference table and the trailer. The file is written in one forward pass;
// object numbers are handed out before their objects are written, so forward references work.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/Compression.h"
#include "pdf/DeflateReuse.h"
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
class TkvDeflateJob;
class TkvWorkerPool;
class TkvPieceStream;

// A stream object whose data is still being deflated on the worker threads.
struct TkvQueuedStream;

// Bytes ready for the file, and where objects start in them; or a stream still being deflated.
struct TkvOutputItem {
  std::string Bytes;
  std::vector<std::pair<std::size_t, TPdfObjRef>> Objects;  // offset in Bytes, object
  std::unique_ptr<TkvQueuedStream> Stream;
  TkvOutputItem();
  TkvOutputItem(TkvOutputItem&&) noexcept;
  TkvOutputItem& operator=(TkvOutputItem&&) noexcept;
  ~TkvOutputItem();
};

// Where framed objects go: the file itself, or a buffer whose objects reach the file later.
// Objects always reach the file in the order in which they were written here.
class TkvPDFObjectOutput {
public:
  virtual ~TkvPDFObjectOutput() = default;
  TkvPDFObjectOutput(const TkvPDFObjectOutput&) = delete;
  TkvPDFObjectOutput& operator=(const TkvPDFObjectOutput&) = delete;

  // Writes bytes as they are.
  void WriteText(std::string_view bytes) { Append(bytes); }
  // Writes text as one indirect object (see FrameObject) and records its offset.
  void WriteObject(std::string_view text, TPdfObjRef obj, bool closeObject);
  // One stream object in one pass: the data is deflated (when options and the document say so)
  // into a single buffer, encrypted there in place, and written after the dictionary that
  // dictionary() returns for it:
  //   obj: <dictionary> "stream" CR LF <data> CR LF "endstream" CR LF "endobj" CR LF
  // followed, for an indirect length, by the length object. dictionary() is called before this
  // returns. Returns the encoded byte count.
  std::int64_t WriteStreamObject(TPdfObjRef obj, TPdfBytes data, const TPdfStreamOptions& options,
                                 const TPdfStreamDictionary& dictionary);
  // The same, but the data is deflated on the worker threads while the caller goes on; the
  // object still reaches the file in its place. The stream owns data, and dictionary is called
  // later on this thread, so it must own what it uses (capture by value). Numbers (the length
  // object's included) are allocated now, as WriteStreamObject would.
  void QueueStreamObject(TPdfObjRef obj, std::shared_ptr<TMemoryStream> data, const TPdfStreamOptions& options,
                         TPdfStreamDictionary dictionary);
  // The same for data of size bytes that is written in pieces (an image's rows as they are made)
  // and reaches this output when the stream is closed, with the bytes QueueStreamObject gives.
  // Data to deflate is cut into its blocks as it comes, and they deflate on the worker threads
  // while the next pieces are made: the data is never whole in memory.
  std::unique_ptr<TkvPieceStream> BeginStreamObject(TPdfObjRef obj, std::size_t size,
                                                    const TPdfStreamOptions& options,
                                                    TPdfStreamDictionary dictionary);
  // The same for data of size bytes that source makes (see TkvByteSource; it must own what it
  // reads). Data that is deflated in blocks is made block by block on the worker threads, each
  // block where it is deflated, while the caller goes on; otherwise source is read here, in
  // pieces, through BeginStreamObject.
  void QueueStreamObject(TPdfObjRef obj, std::size_t size, TkvByteSource source, const TPdfStreamOptions& options,
                         TPdfStreamDictionary dictionary);

protected:
  friend class TkvPieceStream;
  explicit TkvPDFObjectOutput(TkvPDFObjectWriter& document) : FDocument(&document) {}
  // Appends bytes at the end of this output.
  virtual void Append(std::string_view bytes) = 0;
  // Records that object obj starts at the end of this output.
  virtual void MarkObject(TPdfObjRef obj) = 0;
  virtual void AppendStream(std::unique_ptr<TkvQueuedStream> stream) = 0;
  TkvPDFObjectWriter& Document() { return *FDocument; }
  // The object, its stream framing and the length object of encoded data, given in pieces that
  // are freed as they are written.
  void EmitStream(TPdfObjRef obj, const TPdfStreamLength& length, std::string_view dictionary,
                  std::span<TMemoryStream> encoded);
  // The length entry's parts that are known before the data is encoded.
  TPdfStreamLength PrepareLength(const TPdfStreamOptions& options);

private:
  TkvPDFObjectWriter* FDocument;  // numbers and stream encoding
};

// The file: numbering, stream encoding, the cross-reference table and the trailer.
class TkvPDFObjectWriter : public TkvPDFObjectOutput {
public:
  // Appends to output, which must outlive the writer. Offsets count from where the file starts,
  // so a stream that already holds data gets a file whose offsets are right relative to its
  // header.
  explicit TkvPDFObjectWriter(TStream& output);
  ~TkvPDFObjectWriter() override;

  // Bytes in the file so far; streams still being deflated are written first.
  std::int64_t OutputSize();
  TPdfObjRef LastObj() const { return TPdfObjRef(FLastObjNo); }
  // The next free object number (the first is 6).
  TPdfObjRef GetNewObjNo() { return TPdfObjRef(++FLastObjNo); }
  // Records that object obj starts at offset of the output.
  void AddXRefEntry(std::int64_t offset, TPdfObjRef obj);

  // How stream data is encoded: the compression settings are read at every stream (they stay
  // owned by the caller and must outlive the writer); without an encryptor nothing is encrypted.
  // The threads that deflate are started here, from the settings' Threads and the cores the
  // process may use. By default streams are deflated at zlib's default level on this thread.
  void SetStreamEncoding(const TkvCompression& compression, TPdfStreamEncryptor encryptor);
  const TkvCompression& Compression() const { return *FCompression; }
  void Encrypt(TMemoryStream& data, TPdfObjRef obj) const {
    if (FEncryptor) FEncryptor(data, obj);
  }
  // Starts deflating data; keepAlive keeps it valid until the job is done.
  std::unique_ptr<TkvDeflateJob> StartDeflate(TPdfBytes data, std::shared_ptr<const void> keepAlive);
  // Starts deflating size bytes that source makes on the worker threads.
  std::unique_ptr<TkvDeflateJob> StartDeflate(std::size_t size, TkvByteSource source);
  // A job that takes its blocks one by one.
  std::unique_ptr<TkvDeflateJob> StartBlockDeflate();
  // Threads that deflate (0: on the writing thread).
  int DeflateThreads() const;
  // Outputs of the inputs this document deflated, for those that come again.
  TkvDeflateReuse& DeflateReuse() { return FDeflateReuse; }

  // "%PDF-1.4" and the binary comment line.
  void WriteHeader();
  // The cross-reference table of objects 0 … LastObj and the trailer with the given entries;
  // the file ends with "%%EOF" and no line end. A number that was handed out but never written
  // gets a null object first, so that the table stays complete.
  void WriteXRefAndTrailer(const std::string& trailerEntries);

  // Items of a buffer, in their order, after everything written so far.
  void AppendItems(std::vector<TkvOutputItem>& items);

protected:
  void Append(std::string_view bytes) override;
  void MarkObject(TPdfObjRef obj) override;
  void AppendStream(std::unique_ptr<TkvQueuedStream> stream) override;

private:
  TkvOutputItem& ReadyTail();
  // Writes finished items from the front of the queue; with wait, all of them; otherwise it
  // waits only while the queue holds more than its bound.
  void Drain(bool wait);
  void WriteItem(TkvOutputItem& item);
  bool Direct() const { return FQueue.empty() || FWritingQueue; }

  TStream* FFile;
  std::int64_t FStart;
  int FLastObjNo = kResourcesObj.Number();
  // Byte offset per object number; -1 while the object is not written.
  std::vector<std::int64_t> FXRefTable;
  TkvCompression FDefaultCompression;
  const TkvCompression* FCompression = &FDefaultCompression;
  TPdfStreamEncryptor FEncryptor;
  TkvDeflateReuse FDeflateReuse;         // before FPool: its tasks use it
  std::unique_ptr<TkvWorkerPool> FPool;  // before FQueue: queued jobs finish before it stops
  std::deque<TkvOutputItem> FQueue;      // what waits for a stream in front of it
  std::size_t FQueuedInput = 0;          // bytes the queued streams still hold
  std::size_t FQueuedStreams = 0;
  bool FWritingQueue = false;            // Drain is writing an item: bytes go to the file
};

// The writing end of BeginStreamObject.
class TkvPieceStream {
public:
  ~TkvPieceStream();
  TkvPieceStream(const TkvPieceStream&) = delete;
  TkvPieceStream& operator=(const TkvPieceStream&) = delete;
  void Write(const std::uint8_t* data, std::size_t size);
  // Hands the object to its output once all the announced bytes are written.
  void Close();

private:
  friend class TkvPDFObjectOutput;
  struct TState;
  explicit TkvPieceStream(std::unique_ptr<TState> state);
  std::unique_ptr<TState> FState;
};

// Objects written ahead of their place in the file (a page's images, which follow its content
// stream): numbered and encoded by the document's writer, kept here, and appended in order by
// MoveToFile.
class TkvPDFObjectBuffer : public TkvPDFObjectOutput {
public:
  explicit TkvPDFObjectBuffer(TkvPDFObjectWriter& document) : TkvPDFObjectOutput(document) {}

  bool Empty() const { return FItems.empty(); }
  // Appends the buffered objects to the file, records their offsets there, and empties the
  // buffer.
  void MoveToFile();

protected:
  void Append(std::string_view bytes) override;
  void MarkObject(TPdfObjRef obj) override;
  void AppendStream(std::unique_ptr<TkvQueuedStream> stream) override;

private:
  TkvOutputItem& ReadyTail();

  std::vector<TkvOutputItem> FItems;
};

}  // namespace seitenwerk
