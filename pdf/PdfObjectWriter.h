#pragma once
// The low-level writer of a PDF file: object numbers, the framing of indirect objects, the
// cross-reference table and the trailer. The file is written in one forward pass; object numbers
// are handed out before their objects are written, so forward references work.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Streams.h"

namespace seitenwerk {

// Object numbers that are the same in every file.
constexpr int kCatalogObjNo = 1;
constexpr int kPageTreeObjNo = 2;
constexpr int kDocInfoObjNo = 3;
constexpr int kProcSetObjNo = 4;
constexpr int kResourcesObjNo = 5;

std::string FormatObjHeader(int objNo);  // "N 0 obj"
std::string FormatObjRef(int objNo);     // "N 0 R"
// The bytes of one indirect object: a text that contains CR LF is framed as a dictionary;
// without closeObject the object stays open for a following stream.
std::string FrameObject(std::string text, int objNo, bool closeObject);
// One cross-reference line without its line end: "oooooooooo ggggg t".
std::string FormatXRefEntry(std::int64_t offset, int generation, char type);

class TkvPDFObjectWriter {
public:
  // Appends to output, which must outlive the writer. Offsets count from where the file starts,
  // so a stream that already holds data gets a file whose offsets are right relative to its
  // header.
  explicit TkvPDFObjectWriter(TStream& output);

  TStream& Output() { return *FOutput; }
  // Bytes written so far.
  std::int64_t OutputSize() { return FOutput->Size() - FStart; }
  int LastObjNo() const { return FLastObjNo; }

  // The next free object number (the first is 6).
  int GetNewObjNo() { return ++FLastObjNo; }
  // Writes text as one indirect object (see FrameObject) and records its offset.
  void WriteObject(std::string text, int objNo, bool closeObject);
  // Records that object objNo starts at offset of the output.
  void AddXRefEntry(std::int64_t offset, int objNo);
  // Writes bytes as they are.
  void WriteText(const std::string& bytes) { FOutput->WriteString(bytes); }

  // "%PDF-1.4" and the binary comment line.
  void WriteHeader();
  // The cross-reference table of objects 0 … LastObjNo and the trailer with the given entries;
  // the file ends with "%%EOF" and no line end. A number that was handed out but never written
  // gets a null object first, so that the table stays complete.
  void WriteXRefAndTrailer(const std::string& trailerEntries);

private:
  TStream* FOutput;
  std::int64_t FStart;
  int FLastObjNo = kResourcesObjNo;
  // Byte offset per object number; -1 while the object is not written.
  std::vector<std::int64_t> FXRefTable;
};

}  // namespace seitenwerk
