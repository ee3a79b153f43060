#include <gtest/gtest.h>

#include <string>

#include "tests/pdf/image_documents.h"

namespace seitenwerk {

namespace {

using image_test::Count;
using image_test::ImagePdfEngine;
using image_test::WritePdf;
using testing_support::RunProgram;

// Two empty 800 × 600 px pages (600 × 450 pt), uncompressed; outline entries added by fill.
image_test::Document WriteOutlined(const testing_support::TempDir& dir,
                                   const std::function<void(ImagePdfEngine&)>& fill,
                                   const std::function<void(ImagePdfEngine&)>& setup = {}) {
  return WritePdf(
      dir, "outlined",
      [&](ImagePdfEngine& e) {
        e.PicturePage(800, 600);
        e.Compression().SetEnabled(false);
        if (setup) setup(e);
      },
      [&](ImagePdfEngine& e) {
        e.NewPage();
        fill(e);
      });
}

// The file from the start of one object to the start of another (both given by number).
std::string ObjectsFromTo(const std::string& file, int from, int to) {
  const std::size_t a = file.find("\n" + std::to_string(from) + " 0 obj\r\n");
  const std::size_t b = file.find("\n" + std::to_string(to) + " 0 obj\r\n");
  if (a == std::string::npos || b == std::string::npos || b < a) return "<objects not in order>";
  return file.substr(a + 1, b - a);
}

// mutool's outline listing: one line per entry, "-" open, "+" closed, "|" a leaf, indented by
// depth after that mark, then the title and the target. Its notes that URIs are not links inside the file are
// dropped.
std::string MutoolOutline(const std::string& path) {
  const auto result = RunProgram({"mutool", "show", path, "outline"});
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  std::string listing;
  std::size_t start = 0;
  while (start < result.Output.size()) {
    std::size_t end = result.Output.find('\n', start);
    end = end == std::string::npos ? result.Output.size() : end + 1;
    const std::string line = result.Output.substr(start, end - start);
    if (line.rfind("warning: unknown link uri", 0) != 0) listing += line;
    start = end;
  }
  return listing;
}

void AddTree(ImagePdfEngine& e) {
  ASSERT_EQ(e.AddTOCItem(u"Eins", -1, 1, 0), 0);
  ASSERT_EQ(e.AddTOCItem(u"Zwei", -1, 2, 100), 1);
  ASSERT_EQ(e.AddTOCItem(u"\u00DCber \u2713", 1, 2, 200), 2);
  ASSERT_EQ(e.AddTOCItem(u"Zwei.1.a", 2, std::string("https://example.org/a?b=1")), 3);
  ASSERT_EQ(e.AddTOCItem(u"Drei", -1, std::string("  https://example.org/ ")), 4);
}

TEST(Outlines, TreeObjectsByteForByte) {
  testing_support::TempDir dir;
  const auto doc = WriteOutlined(dir, AddTree);
  // Pages are objects 6 and 9; the root comes with the catalog, then the top-level chain, then
  // the children of its last entries first.
  const std::string expected =
      "1 0 obj\r\n<<\r\n/Type/Catalog/Pages 2 0 R/Outlines 12 0 R"
      "/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences << >>\r\n>>\r\nendobj\r\n"
      "15 0 obj\r\n<<\r\n/Title <FEFF0044007200650069>"
      "/A <</S /URI /URI<68747470733A2F2F6578616D706C652E6F72672F> >>/Parent 12 0 R/Prev 14 0 R\r\n>>\r\nendobj\r\n"
      "17 0 obj\r\n<<\r\n/Title <FEFF005A007700650069002E0031002E0061>"
      "/A <</S /URI /URI<68747470733A2F2F6578616D706C652E6F72672F613F623D31> >>/Parent 16 0 R\r\n>>\r\nendobj\r\n"
      "16 0 obj\r\n<<\r\n/Title <FEFF00DC00620065007200202713>/Dest [9 0 R /XYZ 0.0000 300.0000 null]"
      "/Parent 14 0 R/First 17 0 R/Last 17 0 R/Count -1\r\n>>\r\nendobj\r\n"
      "14 0 obj\r\n<<\r\n/Title <FEFF005A007700650069>/Dest [9 0 R /XYZ 0.0000 375.0000 null]"
      "/Parent 12 0 R/Prev 13 0 R/Next 15 0 R/First 16 0 R/Last 16 0 R/Count 1\r\n>>\r\nendobj\r\n"
      "13 0 obj\r\n<<\r\n/Title <FEFF00450069006E0073>/Dest [6 0 R /XYZ 0.0000 450.0000 null]"
      "/Parent 12 0 R/Next 14 0 R\r\n>>\r\nendobj\r\n"
      "12 0 obj\r\n<<\r\n/First 13 0 R/Last 15 0 R/Count 3\r\n>>\r\nendobj\r\n";
  EXPECT_EQ(ObjectsFromTo(doc.Bytes, 1, 2), expected);

  // Readers see the same tree, titles and targets.
  const std::string outline = MutoolOutline(doc.Path);
  const std::string tree =
      "|\t\"Eins\"\t#page=1&zoom=nan,0,0\n"
      "-\t\"Zwei\"\t#page=2&zoom=nan,0,75\n"
      "+\t\t\"\xC3\x9C" "ber \xE2\x9C\x93\"\t#page=2&zoom=nan,0,150\n"
      "|\t\t\t\"Zwei.1.a\"\thttps://example.org/a?b=1\n"
      "|\t\"Drei\"\thttps://example.org/\n";
  EXPECT_EQ(outline, tree);
}

TEST(Outlines, EdgeCases) {
  struct Case {
    const char* Name;
    std::function<void(ImagePdfEngine&)> Setup;
    std::function<void(ImagePdfEngine&)> Fill;
    int Root;              // object number of the outline root; 0: no outline at all
    std::string Expected;  // the outline objects, written right after the catalog
  };
  const Case cases[] = {
      {"no entries, an invalid parent refused", nullptr,
       [](ImagePdfEngine& e) {
         EXPECT_EQ(e.AddTOCItem(u"Waise", 0, 1, 0), -1);
         EXPECT_EQ(e.AddTOCItem(u"Waise", 3, std::string("https://example.org/")), -1);
       },
       0, ""},
      {"page not rendered, empty title, parent refused after entries", [](ImagePdfEngine& e) { e.SetPagesToRender("2"); },
       [](ImagePdfEngine& e) {
         EXPECT_EQ(e.AddTOCItem(u"Seite 1", -1, 1, 0), 0);
         EXPECT_EQ(e.AddTOCItem(u"", 0, 2, 0), 1);
         EXPECT_EQ(e.AddTOCItem(u"Waise", 2, 2, 0), -1);
       },
       // Only page 2 is rendered, as objects 6–8.
       9,
       "11 0 obj\r\n<<\r\n/Title <FEFF>/Dest [6 0 R /XYZ 0.0000 450.0000 null]/Parent 10 0 R\r\n>>\r\nendobj\r\n"
       "10 0 obj\r\n<<\r\n/Title <FEFF0053006500690074006500200031>/Parent 9 0 R/First 11 0 R/Last 11 0 R"
       "/Count 1\r\n>>\r\nendobj\r\n"
       "9 0 obj\r\n<<\r\n/First 10 0 R/Last 10 0 R/Count 1\r\n>>\r\nendobj\r\n"},
      {"top in inches", nullptr,
       [](ImagePdfEngine& e) {
         e.SetMeasurementUnit(TkvUnitType::muInches);
         e.AddTOCItem(u"A", -1, 1, 1);
       },
       12,
       "13 0 obj\r\n<<\r\n/Title <FEFF0041>/Dest [6 0 R /XYZ 0.0000 378.0000 null]/Parent 12 0 R\r\n>>\r\nendobj\r\n"
       "12 0 obj\r\n<<\r\n/First 13 0 R/Last 13 0 R/Count 1\r\n>>\r\nendobj\r\n"},
      {"pixels at twice the screen resolution", [](ImagePdfEngine& e) { e.SetInputYRes(192); },
       [](ImagePdfEngine& e) { e.AddTOCItem(u"A", -1, 2, 192); },
       12,
       "13 0 obj\r\n<<\r\n/Title <FEFF0041>/Dest [9 0 R /XYZ 0.0000 378.0000 null]/Parent 12 0 R\r\n>>\r\nendobj\r\n"
       "12 0 obj\r\n<<\r\n/First 13 0 R/Last 13 0 R/Count 1\r\n>>\r\nendobj\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::TempDir dir;
    const auto doc = WriteOutlined(dir, c.Fill, c.Setup);
    const std::string objects = ObjectsFromTo(doc.Bytes, 1, 2);
    const std::size_t catalogEnd = objects.find("endobj\r\n") + 8;
    const std::string catalog = objects.substr(0, catalogEnd);
    const std::string afterCatalog = objects.substr(catalogEnd);
    if (c.Root == 0) {
      EXPECT_EQ(Count(doc.Bytes, "/Outlines"), 0);
      EXPECT_EQ(afterCatalog, "");
    } else {
      EXPECT_NE(catalog.find("/Outlines " + std::to_string(c.Root) + " 0 R/PageMode"), std::string::npos) << catalog;
      EXPECT_EQ(afterCatalog, c.Expected);
    }
  }
}

// Outlines far longer and deeper than any call stack could follow entry by entry.
TEST(Outlines, LongChainsAndDeepNesting) {
  constexpr int kEntries = 20000;
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "siblings");
    testing_support::TempDir dir;
    const auto doc = WriteOutlined(dir, [&](ImagePdfEngine& e) {
      for (int i = 0; i < kEntries; ++i) ASSERT_EQ(e.AddTOCItem(u"E", nested ? i - 1 : -1, 1, 0), i);
    });
    EXPECT_EQ(Count(doc.Bytes, "/Title <FEFF0045>"), kEntries);
    EXPECT_EQ(Count(doc.Bytes, "/Prev "), nested ? 0 : kEntries - 1);
    // Nested: the top entry is open over one child, every deeper one but the last closed.
    EXPECT_EQ(Count(doc.Bytes, "/Count -1\r\n"), nested ? kEntries - 2 : 0);
    const std::string root = nested ? "/First 13 0 R/Last 13 0 R/Count 1\r\n"
                                    : "/First 13 0 R/Last " + std::to_string(12 + kEntries) + " 0 R/Count " +
                                          std::to_string(kEntries) + "\r\n";
    EXPECT_NE(doc.Bytes.find("12 0 obj\r\n<<\r\n" + root), std::string::npos);
  }
}

}  // namespace

}  // namespace seitenwerk
