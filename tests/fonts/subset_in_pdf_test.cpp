/*
 * Checks that a subset font draws its text in a PDF exactly as the whole font does. The helper
 * wraps a font program and a text in a minimal one-page PDF; the test calls it with the whole
 * font, a subset holding the text's glyphs and one made for H alone. Each file must pass the qpdf
 * check, then the mutool renderings are compared pixel for pixel.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/fonts/TrueTypeFixtures.h"
#include "tests/support/HandBuiltPdf.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

using namespace truetype_fixtures;

namespace {

// A one-page PDF that writes the Latin-1 text with a simple TrueType font embedding the program.
void WriteTextPdf(const std::string& path, const Bytes& program, const FreeTypeFace& metrics, const std::string& text) {
  std::string widths;
  // One width per code from /FirstChar 32 to /LastChar 255, so 224 entries.
  for (char32_t c = 32; c <= 255; ++c) widths += std::to_string(metrics.AdvanceWidth(c)) + " ";
  // The text enters the literal string unescaped, so it must hold no backslash or unbalanced
  // parenthesis.
  const std::string content = "BT /F1 40 Tf 10 30 Td (" + text + ") Tj ET";
  // References follow list order: the first entry is object 1, the font program object 7.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Test /FirstChar 32 /LastChar 255 /Widths [" + widths +
          "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 "
      "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
      "<< /Length " + std::to_string(program.size()) + " /Length1 " + std::to_string(program.size()) +
          " >>\nstream\n" + std::string(program.begin(), program.end()) + "\nendstream",
  };
  // Binary mode keeps newline translation from altering the font bytes and breaking /Length.
  std::ofstream(path, std::ios::binary) << testing_support::HandBuiltPdf(objects);
}

TEST(SubsetInPdf, TextDrawnWithTheSubsetLooksExactlyLikeTheWholeFont) {
  const Bytes full = InstalledFont("Liberation Sans");
  const FreeTypeFace face(full);
  const std::string text = "Hallo \xC4rger";  // WinAnsi: Ä is 0xC4
  std::set<int> used;
  // Unsigned, so 0xC4 becomes 196 (U+00C4) and not a negative value; the set merges the repeated l
  // and r.
  for (unsigned char c : text) used.insert(static_cast<int>(face.GlyphOf(c)));
  const Bytes subset = Subset(full, used);
  std::set<int> tooFew = {static_cast<int>(face.GlyphOf(U'H'))};
  const Bytes partial = Subset(full, tooFew);

  testing_support::TempDir dir;
  // All three files take their widths from the whole font, so only the embedded program differs.
  WriteTextPdf(dir.File("full.pdf"), full, face, text);
  WriteTextPdf(dir.File("subset.pdf"), subset, face, text);
  WriteTextPdf(dir.File("partial.pdf"), partial, face, text);
  for (const char* name : {"full.pdf", "subset.pdf", "partial.pdf"}) EXPECT_TRUE(testing_support::QpdfCheck(dir.File(name)));
  EXPECT_NE(testing_support::PdfFonts(dir.File("subset.pdf")).find("TrueType"), std::string::npos);

  const auto whole = testing_support::RenderWithMutool(dir.File("full.pdf"));
  const auto drawn = testing_support::RenderWithMutool(dir.File("subset.pdf"));
  const auto missing = testing_support::RenderWithMutool(dir.File("partial.pdf"));
  // Stops here on an empty rendering, since two empty images would compare equal.
  ASSERT_GT(whole.Width, 0);
  EXPECT_EQ(drawn.Rgb, whole.Rgb);
  // The rendering is sensitive to lost outlines: a subset without the text's glyphs differs.
  EXPECT_NE(missing.Rgb, whole.Rgb);
}

}  // namespace

}  // namespace seitenwerk
