#include "pdf/PdfObjectWriter.h"

#include <cstdio>

namespace seitenwerk {

std::string FormatObjHeader(int objNo) { return std::to_string(objNo) + " 0 obj"; }
std::string FormatObjRef(int objNo) { return std::to_string(objNo) + " 0 R"; }

std::string FormatXRefEntry(std::int64_t offset, int generation, char type) {
  char line[40];
  std::snprintf(line, sizeof line, "%010lld %05d %c", static_cast<long long>(offset), generation, type);
  return line;
}

TkvPDFObjectWriter::TkvPDFObjectWriter(TStream& output) : FOutput(&output), FStart(output.Size()) {
  output.Seek(0, TSeekOrigin::soEnd);
}

std::string FrameObject(std::string text, int objNo, bool closeObject) {
  if (text.find("\r\n") != std::string::npos) text = "<<\r\n" + text + ">>";
  text = FormatObjHeader(objNo) + "\r\n" + text + "\r\n";
  if (closeObject) text += "endobj\r\n";
  return text;
}

void TkvPDFObjectWriter::WriteObject(std::string text, int objNo, bool closeObject) {
  AddXRefEntry(OutputSize(), objNo);
  WriteText(FrameObject(std::move(text), objNo, closeObject));
}

void TkvPDFObjectWriter::AddXRefEntry(std::int64_t offset, int objNo) {
  if (objNo < 1) return;
  const auto index = static_cast<std::size_t>(objNo);
  if (FXRefTable.size() <= index) FXRefTable.resize(index + 1, -1);
  FXRefTable[index] = offset;
}

void TkvPDFObjectWriter::WriteHeader() { WriteText("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"); }

void TkvPDFObjectWriter::WriteXRefAndTrailer(const std::string& trailerEntries) {
  FXRefTable.resize(static_cast<std::size_t>(FLastObjNo) + 1, -1);
  for (int objNo = 1; objNo <= FLastObjNo; ++objNo)
    if (FXRefTable[static_cast<std::size_t>(objNo)] < 0) WriteObject("null", objNo, true);

  const std::int64_t start = OutputSize();
  const int size = FLastObjNo + 1;
  std::string text = "xref\r\n0 " + std::to_string(size) + "\r\n" + FormatXRefEntry(0, 65535, 'f') + "\r\n";
  for (int objNo = 1; objNo < size; ++objNo)
    text += FormatXRefEntry(FXRefTable[static_cast<std::size_t>(objNo)], 0, 'n') + "\r\n";
  text += "trailer\r\n<<\r\n" + trailerEntries + "\r\n>>\r\nstartxref\r\n" + std::to_string(start) + "\r\n%%EOF";
  WriteText(text);
}

}  // namespace seitenwerk
