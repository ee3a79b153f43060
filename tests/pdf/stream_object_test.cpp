/*
 * Checks how stream objects reach the file: the dictionary is built by a callback that learns the
 * length text and whether the data was deflated, and the data is deflated first and encrypted
 * after that. An indirect length becomes an object of its own, written right after the stream.
 * Objects can also wait in a buffer and enter the file later, which the cross-reference table must
 * reflect.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdf/PdfDictionary.h"
#include "pdf/PdfObjectWriter.h"

namespace seitenwerk {

namespace {

// The text comes to 5220 bytes: 300 lines of 16 fixed characters plus 420 digits. It is
// repetitive, so deflating it clearly shrinks it.
const std::string kProgram = [] {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "glyf loca hmtx " + std::to_string(i % 17) + "\n";
  return text;
}();

// compressBound gives the largest possible result, so the output buffer cannot be too small;
// compress2 then sets size to the real count, which trims the tail. The level has to match the one
// the writer uses by default, because results are compared byte for byte.
std::string Deflated(const std::string& input) {
  uLongf size = compressBound(static_cast<uLong>(input.size()));
  std::vector<Bytef> out(size);
  EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(input.data()),
                      static_cast<uLong>(input.size()), Z_DEFAULT_COMPRESSION),
            Z_OK);
  return std::string(out.begin(), out.begin() + static_cast<long>(size));
}

// The dictionary shapes of a font program: "/Length1", then an indirect length with the filter
// when compressed, the count itself otherwise.
std::string FontFileDictionary(const TPdfStreamLength& length) {
  TPdfDictionary dictionary;
  // Add puts nothing between key and value, so each key text brings its own separator, here a
  // space or a line break. "/Length1 " holds the size before deflating, whatever the compression.
  dictionary.Add("/Length1 ", static_cast<std::int64_t>(kProgram.size())).Add("/Length\r\n", length.Value());
  // Flate tells what really happened to the data, so the filter is named only when a reader has to
  // inflate it.
  if (length.Flate) dictionary.Add("/Filter", "/FlateDecode");
  return std::move(dictionary).Text();
}

// A ToUnicode map: always an indirect length.
std::string CMapDictionary(const TPdfStreamLength& length) {
  TPdfDictionary dictionary;
  dictionary.Add("/Length\r\n", length.Value());
  if (length.Flate) dictionary.Add("/Filter", "/FlateDecode");
  return std::move(dictionary).Text();
}

std::string MetadataDictionary(const TPdfStreamLength& length) {
  // EndLine puts the closing brackets on a line of their own; in the other two shapes they
  // directly follow the last value.
  return std::move(TPdfDictionary().Add("/Length ", length.Value()).EndLine()).Text();
}

TEST(StreamObject, DictionaryShapesByteForByte) {
  const std::string packed = Deflated(kProgram);
  const std::string size = std::to_string(kProgram.size());
  const std::string tail = "\r\nendstream\r\nendobj\r\n";
  // Compress is the writer's switch and Options the request for one stream; data is deflated only
  // when both ask for it. The form of the length is independent of that: the stored ToUnicode case
  // still refers to object 7, which then holds the plain size, 5220.
  const struct {
    const char* Name;
    bool Compress;
    TPdfStreamOptions Options;
    std::string (*Dictionary)(const TPdfStreamLength&);
    std::string Expected;
  } cases[] = {
      {"font program, compressed", true, TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect), FontFileDictionary,
       "6 0 obj\r\n<<\r\n/Length1 " + size + "/Length\r\n7 0 R/Filter/FlateDecode>>\r\nstream\r\n" + packed + tail +
           "7 0 obj\r\n" + std::to_string(packed.size()) + "\r\nendobj\r\n"},
      {"font program, stored", false, TPdfStreamOptions::Deflated(TPdfLengthForm::lfDirect), FontFileDictionary,
       "6 0 obj\r\n<<\r\n/Length1 " + size + "/Length\r\n" + size + ">>\r\nstream\r\n" + kProgram + tail},
      {"ToUnicode, stored", false, TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect), CMapDictionary,
       "6 0 obj\r\n<<\r\n/Length\r\n7 0 R>>\r\nstream\r\n" + kProgram + tail + "7 0 obj\r\n" + size + "\r\nendobj\r\n"},
      {"coded data is never deflated", true, TPdfStreamOptions::Stored(), MetadataDictionary,
       "6 0 obj\r\n<<\r\n/Length " + size + "\r\n>>\r\nstream\r\n" + kProgram + tail},
  };
  for (const auto& c : cases) {
    TMemoryStream out;
    // A new writer for each case restarts the numbering at 6, and without a header the object
    // starts at byte 0 of the output.
    TkvPDFObjectWriter writer(out);
    TkvCompression compression;
    compression.SetEnabled(c.Compress);
    writer.SetStreamEncoding(compression, nullptr);
    const TPdfObjRef obj = writer.GetNewObjNo();
    writer.WriteStreamObject(obj, PdfBytes(kProgram), c.Options, c.Dictionary);
    EXPECT_EQ(out.AsString(), c.Expected) << c.Name;
  }
}

// Encryption sees the deflated bytes of the stream's own object, and the length counts them.
TEST(StreamObject, EncryptsTheEncodedDataForItsObject) {
  TMemoryStream out;
  TkvPDFObjectWriter writer(out);
  TkvCompression compression;
  std::vector<TPdfObjRef> encrypted;
  // The callback changes the data in place. XOR with a constant keeps the size and would give
  // other bytes if it ran before deflating, so it reveals the order of the two steps.
  writer.SetStreamEncoding(compression, [&](TMemoryStream& data, TPdfObjRef obj) {
    encrypted.push_back(obj);
    for (std::int64_t i = 0; i < data.Size(); ++i) data.Memory()[i] ^= 0x5A;
  });
  // Takes number 6, which is used below for the length object.
  writer.GetNewObjNo();
  const TPdfObjRef obj = writer.GetNewObjNo();  // 7
  const TPdfObjRef lengthObj(6);                 // allocated earlier, as a page allocates it
  const std::int64_t bytes = writer.WriteStreamObject(
      obj, PdfBytes(kProgram), TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect, lengthObj), CMapDictionary);

  std::string expectedData = Deflated(kProgram);
  for (char& ch : expectedData) ch = static_cast<char>(ch ^ 0x5A);
  EXPECT_EQ(out.AsString(), "7 0 obj\r\n<<\r\n/Length\r\n6 0 R/Filter/FlateDecode>>\r\nstream\r\n" + expectedData +
                                "\r\nendstream\r\nendobj\r\n6 0 obj\r\n" + std::to_string(expectedData.size()) +
                                "\r\nendobj\r\n");
  // The returned count covers the encoded data alone, without the dictionary, the frame or the
  // length object.
  EXPECT_EQ(bytes, static_cast<std::int64_t>(expectedData.size()));
  // Called once, for the stream; the length object is written unencrypted.
  EXPECT_EQ(encrypted, std::vector<TPdfObjRef>{obj});
  EXPECT_EQ(writer.LastObj(), obj);  // the given length object was used, no new one taken
}

// Objects buffered during a page reach the file later; the table points at them there.
TEST(StreamObject, BufferedObjectsGetTheirOffsetsInTheFile) {
  TMemoryStream out;
  TkvPDFObjectWriter writer(out);
  writer.WriteHeader();
  TkvPDFObjectBuffer buffer(writer);
  const TPdfObjRef image = writer.GetNewObjNo();
  const TPdfObjRef page = writer.GetNewObjNo();
  buffer.WriteStreamObject(image, PdfBytes("\x01\x02\x03"), TPdfStreamOptions::Stored(), MetadataDictionary);
  // Goes straight to the output while the image is still buffered, so object 7 comes before object
  // 6 in the file.
  writer.WriteObject("/Type/Page\r\n", page, true);
  EXPECT_FALSE(buffer.Empty());
  // Only now is the image's place in the file known; an offset counted within the buffer would
  // point to the wrong bytes.
  buffer.MoveToFile();
  EXPECT_TRUE(buffer.Empty());
  for (int n = 1; n <= 5; ++n) writer.WriteObject("0", TPdfObjRef(n), true);
  writer.WriteXRefAndTrailer("/Size 8");

  const std::string file = out.AsString();
  EXPECT_LT(file.find("7 0 obj"), file.find("6 0 obj"));
  // Adding 11 skips the "xref" line and the "0 8" line, so table is the start of entry 0.
  const std::size_t table = file.find("xref\r\n0 8\r\n") + 11;
  for (int n = 1; n <= 7; ++n) {
    const std::size_t offset = std::stoul(file.substr(table + 20 * static_cast<std::size_t>(n), 10));
    // Eight bytes cover a header with a one-digit number, such as "6 0 obj", and the carriage
    // return after it.
    EXPECT_EQ(file.compare(offset, 8, FormatObjHeader(TPdfObjRef(n)) + "\r"), 0) << n;
  }
}

}  // namespace

}  // namespace seitenwerk
