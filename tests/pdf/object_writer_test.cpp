/*
 * Compares the PDF object writer's output in a memory stream, byte by byte, with expected text:
 * object frames, the cross-reference table with its trailer, and date strings. The writer notes an
 * offset as each object goes out, so the header is written first and the table last. A changed
 * space or line break fails these tests.
 */
#include "pdf/PdfObjectWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/PdfDate.h"

namespace seitenwerk {

namespace {

TEST(PdfObjectWriter, FramesObjectsAndRecordsTheirOffsets) {
  TMemoryStream out;
  TkvPDFObjectWriter writer(out);
  writer.WriteHeader();
  EXPECT_EQ(out.AsString(), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");
  EXPECT_EQ(writer.GetNewObjNo(), TPdfObjRef(6));
  EXPECT_EQ(writer.GetNewObjNo(), TPdfObjRef(7));
  writer.WriteObject("1234", TPdfObjRef(7), true);                // a single-line value stays bare
  writer.WriteObject("/Type/Page\r\n", TPdfObjRef(6), true);      // a dictionary gets its brackets
  writer.WriteObject("/Length 7 0 R\r\n", TPdfObjRef(5), false);  // stays open for a stream
  // The header takes 17 bytes, 10 for the version line and 7 for the binary line. After it,
  // objects stand in the order they were written, not by number.
  EXPECT_EQ(out.AsString().substr(17),
            "7 0 obj\r\n1234\r\nendobj\r\n"
            "6 0 obj\r\n<<\r\n/Type/Page\r\n>>\r\nendobj\r\n"
            "5 0 obj\r\n<<\r\n/Length 7 0 R\r\n>>\r\n");
}

TEST(PdfObjectWriter, CrossReferenceTableIsCompleteAndExact) {
  TMemoryStream out;
  TkvPDFObjectWriter writer(out);
  writer.WriteHeader();
  const TPdfObjRef unwritten = writer.GetNewObjNo();  // 6: allocated, never written
  writer.WriteObject("[/PDF]", kProcSetObj, true);
  // Together with kProcSetObj, which is number 4, this leaves 6 as the only number without an
  // object.
  for (int objNo : {1, 2, 3, 5}) writer.WriteObject("0", TPdfObjRef(objNo), true);
  const std::int64_t before = out.Size();
  writer.WriteXRefAndTrailer("/Root 1 0 R/Size 7");
  const std::string file = out.AsString();

  // The unwritten number became a null object ahead of the table.
  const std::string nullObject = FormatObjHeader(unwritten) + "\r\nnull\r\nendobj\r\n";
  EXPECT_EQ(file.substr(static_cast<std::size_t>(before), nullObject.size()), nullObject);
  const std::size_t xref = file.find("xref\r\n");
  ASSERT_NE(xref, std::string::npos);
  EXPECT_EQ(file.substr(xref, 11), "xref\r\n0 7\r\n");
  EXPECT_EQ(file.substr(xref + 11, 20), "0000000000 65535 f\r\n");
  for (int objNo = 1; objNo <= 6; ++objNo) {
    // The two heading lines take 11 bytes and each entry 20, so the entry of object 3 starts at
    // xref + 71.
    const std::string line = file.substr(xref + 11 + 20 * static_cast<std::size_t>(objNo), 20);
    ASSERT_EQ(line.substr(10, 10), " 00000 n\r\n") << line;
    const std::size_t offset = std::stoul(line.substr(0, 10));
    EXPECT_EQ(file.compare(offset, std::to_string(objNo).size() + 6, std::to_string(objNo) + " 0 obj"), 0) << objNo;
  }
  const std::string tail = "trailer\r\n<<\r\n/Root 1 0 R/Size 7\r\n>>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF";
  EXPECT_EQ(file.substr(xref + 11 + 20 * 7), tail);
}

TEST(PdfObjectWriter, OffsetsCountFromTheHeaderInAStreamThatHoldsData) {
  TMemoryStream out;
  out.WriteString("junk");
  // Even with the position back at 0, the header must land after the four bytes already there, not
  // over them.
  out.SetPosition(0);
  TkvPDFObjectWriter writer(out);
  writer.WriteHeader();
  writer.WriteObject("0", kCatalogObj, true);
  // 17 header bytes plus 20 for the framed object; the 4 bytes of "junk" are not counted.
  EXPECT_EQ(writer.OutputSize(), 17 + 20);
  EXPECT_EQ(out.AsString().substr(0, 12), "junk%PDF-1.4");
}

TEST(FormatPdfDate, TimeZoneTexts) {
  // The sign belongs to the whole offset. With -30 the hour part is 0, so the minus cannot be
  // taken from the hours.
  const struct {
    int OffsetMinutes;
    const char* Text;
  } cases[] = {
      {60, "D:20260307091505+01'00'"},
      {-300, "D:20260307091505-05'00'"},
      {330, "D:20260307091505+05'30'"},
      {0, "D:20260307091505+00'00'"},
      {-210, "D:20260307091505-03'30'"},
      {-30, "D:20260307091505-00'30'"},
  };
  for (const auto& c : cases) {
    TLocalTime t{2026, 3, 7, 9, 15, 5, c.OffsetMinutes};
    EXPECT_EQ(FormatPdfDate(t), c.Text);
  }
}

}  // namespace

}  // namespace seitenwerk
