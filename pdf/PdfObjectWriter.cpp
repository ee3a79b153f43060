#include "pdf/PdfObjectWriter.h"

#include <cstdio>

namespace seitenwerk {

std::string FormatObjHeader(TPdfObjRef obj) { return std::to_string(obj.Number()) + " 0 obj"; }
std::string FormatObjRef(TPdfObjRef obj) { return std::to_string(obj.Number()) + " 0 R"; }

std::string FormatXRefEntry(std::int64_t offset, int generation, char type) {
  char line[40];
  std::snprintf(line, sizeof line, "%010lld %05d %c", static_cast<long long>(offset), generation, type);
  return line;
}

std::string FrameObject(std::string_view text, TPdfObjRef obj, bool closeObject) {
  const bool dictionary = text.find("\r\n") != std::string_view::npos;
  std::string framed = FormatObjHeader(obj);
  framed += "\r\n";
  if (dictionary) framed += "<<\r\n";
  framed += text;
  if (dictionary) framed += ">>";
  framed += "\r\n";
  if (closeObject) framed += "endobj\r\n";
  return framed;
}

TPdfBytes PdfBytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TPdfBytes PdfBytes(TMemoryStream& stream) { return {stream.Memory(), static_cast<std::size_t>(stream.Size())}; }

std::string TPdfStreamLength::Value() const {
  return Object.Assigned() ? FormatObjRef(Object) : std::to_string(Bytes);
}

TkvPDFObjectOutput::TkvPDFObjectOutput(TStream& output, std::int64_t start, TkvPDFObjectWriter& document)
    : FOutput(&output), FStart(start), FDocument(&document) {}

void TkvPDFObjectOutput::WriteObject(std::string_view text, TPdfObjRef obj, bool closeObject) {
  RecordOffset(OutputSize(), obj);
  WriteText(FrameObject(text, obj, closeObject));
}

std::int64_t TkvPDFObjectOutput::WriteStreamObject(TPdfObjRef obj, TPdfBytes data, const TPdfStreamOptions& options,
                                                   const TPdfStreamDictionary& dictionary) {
  TPdfStreamLength length;
  if (options.Length == TPdfLengthForm::lfIndirect)
    length.Object = options.LengthObject.Assigned() ? options.LengthObject : Document().GetNewObjNo();
  const TkvCompression& compression = Document().Compression();
  length.Flate = options.Deflate && compression.Enabled();

  TMemoryStream encoded;
  if (length.Flate)
    DeflateBytes(data.data(), data.size(), encoded, compression.Level());
  else
    encoded.WriteBuffer(data.data(), data.size());
  length.Bytes = encoded.Size();
  Document().Encrypt(encoded, obj);

  WriteObject(dictionary(length), obj, false);
  WriteText("stream\r\n");
  FOutput->WriteBuffer(encoded.Memory(), static_cast<std::size_t>(encoded.Size()));
  WriteText("\r\nendstream\r\nendobj\r\n");
  if (length.Object.Assigned()) WriteObject(std::to_string(length.Bytes), length.Object, true);
  return length.Bytes;
}

TkvPDFObjectWriter::TkvPDFObjectWriter(TStream& output)
    : TkvPDFObjectOutput(output, output.Size(), *this) {
  output.Seek(0, TSeekOrigin::soEnd);
}

void TkvPDFObjectWriter::AddXRefEntry(std::int64_t offset, TPdfObjRef obj) {
  if (!obj.Assigned()) return;
  const auto index = static_cast<std::size_t>(obj.Number());
  if (FXRefTable.size() <= index) FXRefTable.resize(index + 1, -1);
  FXRefTable[index] = offset;
}

void TkvPDFObjectWriter::SetStreamEncoding(const TkvCompression& compression, TPdfStreamEncryptor encryptor) {
  FCompression = &compression;
  FEncryptor = std::move(encryptor);
}

void TkvPDFObjectWriter::WriteHeader() { WriteText("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"); }

void TkvPDFObjectWriter::WriteXRefAndTrailer(const std::string& trailerEntries) {
  FXRefTable.resize(static_cast<std::size_t>(FLastObjNo) + 1, -1);
  for (int objNo = 1; objNo <= FLastObjNo; ++objNo)
    if (FXRefTable[static_cast<std::size_t>(objNo)] < 0) WriteObject("null", TPdfObjRef(objNo), true);

  const std::int64_t start = OutputSize();
  const int size = FLastObjNo + 1;
  std::string text = "xref\r\n0 " + std::to_string(size) + "\r\n" + FormatXRefEntry(0, 65535, 'f') + "\r\n";
  for (int objNo = 1; objNo < size; ++objNo)
    text += FormatXRefEntry(FXRefTable[static_cast<std::size_t>(objNo)], 0, 'n') + "\r\n";
  text += "trailer\r\n<<\r\n" + trailerEntries + "\r\n>>\r\nstartxref\r\n" + std::to_string(start) + "\r\n%%EOF";
  WriteText(text);
}

TkvPDFObjectBuffer::TkvPDFObjectBuffer(TkvPDFObjectWriter& document) : TkvPDFObjectOutput(FBuffer, 0, document) {}

void TkvPDFObjectBuffer::MoveToFile() {
  TkvPDFObjectWriter& document = Document();
  const std::int64_t start = document.OutputSize();
  for (const auto& [offset, obj] : FOffsets) document.AddXRefEntry(start + offset, obj);
  if (FBuffer.Size() > 0) document.WriteText({reinterpret_cast<const char*>(FBuffer.Memory()),
                                              static_cast<std::size_t>(FBuffer.Size())});
  FOffsets.clear();
  FBuffer.Clear();
}

}  // namespace seitenwerk
