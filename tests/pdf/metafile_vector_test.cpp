// Metafiles translated into PDF vector content look like the pictures they were made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "pdf/kvPDFEng.h"
#include "platform/base/Screen.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/EmfPlusRecords.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"
#include "tests/support/Png.h"

namespace seitenwerk {

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// The converter's set-up: a page of the picture's pixel size, the metafile played at its corner.
class VectorEngine : public TkvPDFEngine {
public:
  using TkvPDFEngine::ProcessMetafile;
};

// Sets the page to the metafile's own size in pixels, so that a rendering at 96 pixels per inch
// can be compared with a reference pixel by pixel. The setup dialog and the opening of the
// finished file are turned off to let the tests run unattended. Size and file name are set before
// BeginDoc, and drawing happens between BeginDoc and EndDoc.
void WriteMetafilePdf(const TMetafile& metafile, const std::string& path) {
  VectorEngine engine;
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  // A metafile without width or height still gets a page of at least one pixel each way.
  engine.Page().SetWidth(std::max(1, metafile.Width()));
  engine.Page().SetHeight(std::max(1, metafile.Height()));
  engine.SetFileName(path);
  engine.BeginDoc();
  // The const_cast is there because ProcessMetafile does not accept a const metafile.
  engine.ProcessMetafile(const_cast<TMetafile&>(metafile), 0, 0);
  engine.EndDoc();
}

using testing_support::CorpusFiles;

}  // namespace

namespace {

// An 8-bit RGB picture composited on white.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<double> Rgb;
  // Rows follow each other with three values per pixel: in a picture 10 wide, (2, 1) starts at 3 ×
  // (1 × 10 + 2) = 36. There is no range check, so callers must keep x and y inside the picture.
  const double* At(int x, int y) const { return &Rgb[3 * (static_cast<std::size_t>(y) * Width + x)]; }
};

// Alpha holds one byte per pixel while Rgb holds three, hence the index i / 3. A null or empty
// alpha means an opaque picture.
Picture OnWhite(const testing_support::RenderedPage& p, const std::vector<unsigned char>* alpha = nullptr) {
  Picture out{p.Width, p.Height, std::vector<double>(p.Rgb.size())};
  for (std::size_t i = 0; i < p.Rgb.size(); ++i) {
    const double a = alpha && !alpha->empty() ? (*alpha)[i / 3] / 255.0 : 1.0;
    // Black at alpha 51 has a = 0.2 and becomes 0 × 0.2 + 255 × 0.8 = 204.
    out.Rgb[i] = p.Rgb[i] * a + 255 * (1 - a);
  }
  return out;
}

// The darkest channel decides, so pure yellow counts as ink through its blue of 0, while a light
// grey of 240 does not. Similarity also applies this to block averages: one black pixel among 16
// white ones averages 239 and is no ink, two average 223 and are.
bool IsInk(const double* c) { return std::min({c[0], c[1], c[2]}) < 235; }

// The smallest rectangle holding every ink pixel (Left, Top, Right, Bottom; exclusive).
std::array<int, 4> InkBounds(const Picture& p) {
  // The box starts inside out, so a picture without ink returns right and bottom of 0, which
  // Similarity recognises as empty.
  std::array<int, 4> b{p.Width, p.Height, 0, 0};
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      if (IsInk(p.At(x, y))) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
  return b;
}

// Similarity of a rendered page with a reference picture in geometry and colour, from 0 to 1.
// Both are at 96 pixels per inch; the page's drawing is first moved onto the reference's by the
// top-left corners of their ink (a writer that crops the picture to its drawing shifts it). Then both are compared in blocks
// of 4 × 4 pixels, averaged so that anti-aliasing and sub-pixel placement matter little: of the
// blocks where either has ink, the share whose colours agree within a tolerance.
double Similarity(const Picture& page, const Picture& reference) {
  const auto pb = InkBounds(page), rb = InkBounds(reference);
  // A blank picture on either side scores 0, so a page on which nothing was drawn cannot pass.
  if (pb[2] <= pb[0] || rb[2] <= rb[0]) return 0;
  // Takes reference coordinates and reads the page at the matching place: with ink starting at x =
  // 10 in the reference and at 4 on the page, x = 12 reads page column 6. Places off the page read
  // as white.
  auto pageAt = [&](int x, int y, int k) {
    const int px = x - rb[0] + pb[0], py = y - rb[1] + pb[1];
    if (px < 0 || py < 0 || px >= page.Width || py >= page.Height) return 255.0;
    return page.At(px, py)[k];
  };
  constexpr int B = 4;
  int inked = 0, agreeing = 0;
  // The grid is laid over the reference and takes whole blocks only: with a width of 10, blocks
  // start at 0 and 4, and columns 8 and 9 are not compared.
  for (int by = 0; by + B <= reference.Height; by += B)
    for (int bx = 0; bx + B <= reference.Width; bx += B) {
      double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
      for (int y = by; y < by + B; ++y)
        for (int x = bx; x < bx + B; ++x)
          for (int k = 0; k < 3; ++k) {
            a[k] += pageAt(x, y, k) / (B * B);
            b[k] += reference.At(x, y)[k] / (B * B);
          }
      // Blocks that are blank in both are left out, otherwise a large white background would lift
      // the score of a poor drawing.
      if (!IsInk(a) && !IsInk(b)) continue;
      ++inked;
      const double d = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
      // The channel that differs most must stay under 64. A black line one pixel wide darkens a
      // white block by 255 / 4 = 63.75, so such a line may slip into the neighbouring block and
      // both blocks still agree.
      if (d < 64) ++agreeing;
    }
  // With ink too sparse for a block average to count as ink, there is nothing to disagree about
  // and the result is 1.
  return inked ? static_cast<double>(agreeing) / inked : 1.0;
}

}  // namespace

// Drawings of shapes and pictures, and the similarity each must reach (the hatch drawing's writer
// turns two of its patterns into other hatches). The others, with text, are measured and listed,
// not checked.
const std::map<std::string, double> kShapeDrawings = {
    {"01-lines-dashes.inkscape.emf", 0.98},      {"01-lines-dashes.libreoffice.emf", 0.95},
    {"02-fill-rules.inkscape.emf", 0.95},        {"02-fill-rules.libreoffice.emf", 0.93},
    {"03-ellipses-arcs.inkscape.emf", 0.98},     {"05-beziers.inkscape.emf", 0.95},
    {"06-hatch-patterns.inkscape.emf", 0.78},    {"07-text-fonts.inkscape-textpath.emf", 0.95},
    {"01-lines-dashes.inkscape.wmf", 0.93},      {"01-lines-dashes.libreoffice.wmf", 0.95},
    {"02-fill-rules.inkscape.wmf", 0.91},        {"02-fill-rules.libreoffice.wmf", 0.95},
    {"03-ellipses-arcs.inkscape.wmf", 0.95},     {"05-beziers.inkscape.wmf", 0.95},
    {"06-hatch-patterns.inkscape.wmf", 0.78},    {"07-text-fonts.inkscape-textpath.wmf", 0.95},
    {"09-raster-image.inkscape.emf", 0.93},      {"09-raster-image.libreoffice.emf", 0.79},
    {"09-raster-image.inkscape.wmf", 0.93},      {"09-raster-image.libreoffice.wmf", 0.79},
};

// Both formats run through one loop. Every file is converted and its score printed, but only those
// listed in kShapeDrawings have to reach a limit.
TEST(MetafileVectorPdf, ShapeDrawingsLookLikeTheirReferences) {
  TempDir dir;
  const fs::path references = testing_support::CorpusDir() / "wmf";
  std::size_t checked = 0;
  std::vector<fs::path> files = CorpusFiles("emf-written", ".emf");
  for (const fs::path& path : CorpusFiles("wmf", ".wmf")) files.push_back(path);
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    TMetafile metafile;
    metafile.LoadFromFile(path.string());
    const std::string pdf = dir.File(name + ".pdf");
    WriteMetafilePdf(metafile, pdf);
    std::vector<unsigned char> alpha;
    // The name is cut at its first dot, so "01-lines-dashes.inkscape.emf" and
    // "01-lines-dashes.libreoffice.wmf" share the reference "01-lines-dashes.png". Its alpha is
    // read too, because transparent parts have to be put on white before comparing.
    const auto reference = testing_support::ReadPng((references / (name.substr(0, name.find('.')) + ".png")).string(), &alpha);
    const double similarity =
        Similarity(OnWhite(testing_support::RenderWithMutool(pdf, 1, 96)), OnWhite(reference, &alpha));
    std::printf("similarity %-40s %.3f\n", name.c_str(), similarity);
    if (const auto it = kShapeDrawings.find(name); it != kShapeDrawings.end()) {
      EXPECT_GE(similarity, it->second);
      ++checked;
    }
  }
  // Each listed drawing must have been met, so a renamed or missing corpus file fails here instead
  // of quietly dropping its check.
  EXPECT_EQ(checked, kShapeDrawings.size());
}

// Combines two sources on one page, direct drawing on the engine's canvas and a metafile played at
// an offset, and checks that each lands in its own place.
TEST(MetafileVectorPdf, CanvasDrawingAndPlayedMetafilesBecomeVectorContent) {
  TempDir dir;
  TEmfWriter writer;
  writer.Value(EMR_SELECTOBJECT, writer.CreateBrush(0, clBlue, 0));
  writer.Box(EMR_RECTANGLE, Rect(0, 0, 40, 40));
  TMetafile square;
  // The frame is given in hundredths of a millimetre, so the 40 pixels of the square are converted
  // first.
  square.LoadFromEmfData(writer.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(40), PixelsToHundredthsOfMillimetre(40))));

  TkvPDFEngine engine;
  engine.Preferences().SetShowSetupDialog(false);
  engine.Preferences().SetOpenAfterCreate(false);
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(200);
  engine.Page().SetHeight(100);
  engine.SetFileName(dir.File("page.pdf"));
  engine.BeginDoc();
  TBrush red;
  red.SetColor(clRed);
  engine.Canvas()->SetBrush(red);
  engine.Canvas()->Rectangle(10, 10, 50, 50);
  // The square then covers x 100 to 140 and y 20 to 60, with the blue probe at its centre. The red
  // rectangle ends at x = 50, which leaves the probe at x = 90 between the two.
  engine.PlayMetafile(100, 20, square);
  engine.EndDoc();

  ASSERT_TRUE(testing_support::QpdfCheck(dir.File("page.pdf")));
  const auto page = testing_support::RenderWithMutool(dir.File("page.pdf"), 1, 96);
  EXPECT_EQ(page.Pixel(30, 30), 0xFF0000u) << "drawn on the page canvas";
  EXPECT_EQ(page.Pixel(120, 40), 0x0000FFu) << "played at (100, 20)";
  EXPECT_EQ(page.Pixel(90, 40), 0xFFFFFFu);
}

TEST(MetafileVectorPdf, OneDrawingInEveryMapModeLooksTheSame) {
  // The same picture recorded in each map mode, its frame placed differently per mode.
  TempDir dir;
  // Loads the corpus file of one map mode, converts it and returns the page as a picture on white.
  auto render = [&](const std::string& mode) {
    TMetafile metafile;
    metafile.LoadFromFile((testing_support::CorpusDir() / "emf-uemf" / ("test_mm_" + mode + "_ref.emf")).string());
    const std::string pdf = dir.File(mode + ".pdf");
    WriteMetafilePdf(metafile, pdf);
    return OnWhite(testing_support::RenderWithMutool(pdf, 1, 96));
  };
  // The MM_TEXT drawing is the yardstick for the other modes, so no separate reference image is
  // needed.
  const Picture text = render("text");
  for (const char* mode : {"himetric", "lometric", "hienglish", "loenglish", "twips", "isotropic", "anisotropic"}) {
    SCOPED_TRACE(mode);
    const Picture page = render(mode);
    // Position needs its own exact check: Similarity first moves the two inks onto each other and
    // would not notice a shifted drawing.
    EXPECT_EQ(InkBounds(page), InkBounds(text)) << "placed like the MM_TEXT drawing";
    EXPECT_GE(Similarity(page, text), 0.97);
  }
}


namespace {

// Whether a metafile has a bit-block transfer that carries a bitmap.
bool HasTransferredBitmap(const TMetafile& metafile) {
  // Enumeration visits all the records and the flag is only ever set, so one matching record is
  // enough. The return in the switch skips a record, not the rest of the metafile.
  bool found = false;
  TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) {
    // Holds the byte offset within the record at which four 32-bit fields begin: offset and size
    // of the bitmap header, then offset and size of its bits. The fixed part differs between the
    // two groups of records, hence 84 and 48.
    std::size_t bmiField = 0;
    switch (r.Type()) {
      case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_MASKBLT: bmiField = 84; break;
      case EMR_STRETCHDIBITS: case EMR_SETDIBITSTODEVICE: bmiField = 48; break;
      default: return;
    }
    // The range check comes first so that the reads stay inside a short record. Both sizes must be
    // nonzero, since a transfer that only paints with the brush carries no bitmap.
    if (r.Bytes().Contains(bmiField, 16) && r.U32(bmiField + 4) != 0 && r.U32(bmiField + 12) != 0) found = true;
  });
  return found;
}

}  // namespace

TEST(MetafileVectorPdf, EveryCorpusFileWithBitmapsHasImageObjects) {
  TempDir dir;
  const std::pair<const char*, const char*> folders[] = {
      {"emf", ".emf"}, {"emf-uemf", ".emf"}, {"emf-written", ".emf"}, {"emf-plus", ".emf"}, {"wmf", ".wmf"}};
  std::size_t withBitmaps = 0;
  for (const auto& [folder, extension] : folders)
    for (const fs::path& path : CorpusFiles(folder, extension)) {
      TMetafile metafile;
      metafile.LoadFromFile(path.string());
      if (!HasTransferredBitmap(metafile)) continue;
      SCOPED_TRACE(path.string());
      ++withBitmaps;
      // The folder goes into the name because files in different folders, or with different
      // extensions, could otherwise write to the same PDF.
      const std::string pdf = dir.File(std::string(folder) + "-" + path.filename().string() + ".pdf");
      WriteMetafilePdf(metafile, pdf);
      // An invalid PDF ends the whole test here, as the image count would say nothing about it.
      ASSERT_TRUE(testing_support::QpdfCheck(pdf));
      EXPECT_GE(testing_support::ImageCount(pdf), 1);
    }
  // Without this floor an empty or unreadable corpus would pass, since the loop would have checked
  // nothing.
  EXPECT_GE(withBitmaps, 25u) << "the corpus files with bitmaps were found";
}


// Covers two ways of filling, a shape drawn directly and a path filled afterwards, with probes
// both inside and outside each outline.
TEST(MetafileVectorPdf, ShapesFilledWithAPatternBrushShowThePattern) {
  // An ellipse and a path filled with a pattern of red and blue columns, two pixels each.
  TBitmap columns(4, 4, TPixelFormat::pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) columns.SetPixel(x, y, x < 2 ? clRed : clBlue);
  const TDIBParts dib = EncodeDIB(columns);
  TEmfWriter writer;
  writer.Value(EMR_SELECTOBJECT, writer.CreateDibPatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, 0, dib.Info, dib.Bits));
  // Without an outline, the only colours that can appear are those of the pattern and the white
  // page.
  writer.Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | 8);  // NULL_PEN
  writer.Box(EMR_ELLIPSE, Rect(0, 0, 80, 80));
  writer.Empty(EMR_BEGINPATH);
  const TPoint triangle[] = {{100, 0}, {180, 0}, {100, 80}};
  // Between BEGINPATH and ENDPATH the polygon is only added to the path; FILLPATH is what paints
  // it.
  writer.Poly(EMR_POLYGON, triangle);
  writer.Empty(EMR_ENDPATH);
  writer.Box(EMR_FILLPATH, Rect(100, 0, 180, 80));
  TMetafile metafile;
  metafile.LoadFromEmfData(writer.Finish(Rect(0, 0, PixelsToHundredthsOfMillimetre(200), PixelsToHundredthsOfMillimetre(100))));
  TempDir dir;
  const std::string pdf = dir.File("pattern.pdf");
  WriteMetafilePdf(metafile, pdf);
  ASSERT_TRUE(testing_support::QpdfCheck(pdf));
  const auto page = testing_support::RenderWithMutool(pdf, 1, 96);
  for (int left : {20, 110}) {
    SCOPED_TRACE(left);
    std::set<unsigned> colours;
    // Eight pixels span two periods of the four-pixel pattern, so both colours must turn up
    // wherever the pattern's origin falls. At y = 30 both runs, x 20 to 27 and 110 to 117, lie
    // well inside their shapes.
    for (int x = left; x < left + 8; ++x) colours.insert(page.Pixel(x, 30));
    EXPECT_TRUE(colours.count(0xFF0000u) && colours.count(0x0000FFu)) << "both columns of the pattern inside";
  }
  EXPECT_EQ(page.Pixel(2, 2), 0xFFFFFFu) << "outside the ellipse";
  // The slanted side runs along x + y = 180, and 175 + 75 = 250 lies beyond it.
  EXPECT_EQ(page.Pixel(175, 75), 0xFFFFFFu) << "outside the triangle";
}

namespace {

// The words (runs of letters and digits) of a text, as pdftotext and the records both give them.
std::vector<WideString> Words(const WideString& text) {
  std::vector<WideString> words;
  WideString word;
  for (const char16_t c : text) {
    // From 0xC0 upwards everything counts as a letter except the signs × and ÷ and the range
    // 0x2000 to 0x2BFF, which holds punctuation, arrows and symbols. "don't 3×4" gives don, t, 3
    // and 4. Surrogates lie above that range, so a character made of two units is not torn apart.
    const bool letter = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= 0xC0 && c != 0xD7 && c != 0xF7 && (c < 0x2000 || c > 0x2BFF));
    if (letter) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  // A word that reaches the end of the text has no separator after it to store it.
  if (!word.empty()) words.push_back(word);
  return words;
}

// The words of a metafile's text records that carry character codes (glyph-index records do not).
std::vector<WideString> RecordWords(const TMetafile& metafile) {
  std::vector<WideString> words;
  TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) {
    if (r.Type() != EMR_EXTTEXTOUTW && r.Type() != EMR_EXTTEXTOUTA) return;
    // The fixed part must be there before the record is read as a text record.
    if (!HoldsFixedPart(r)) return;
    const TEmrExtTextOut text(r);
    // Glyph indices are numbers within a font, not characters, so they yield no words to look for.
    if (text.Options() & ETO_GLYPH_INDEX) return;
    const WideString string =
        text.Wide() ? text.WideText(TEmfArrays::kHeld) : AnsiToWide(text.AnsiText(TEmfArrays::kHeld));
    // Each record is split by itself, so a word spread over two records counts as two expected
    // words.
    for (WideString& w : Words(string)) words.push_back(std::move(w));
  });
  return words;
}

}  // namespace

// Measures recall over the whole corpus: the share of words in the text records that pdftotext
// finds again. Single files may fall short, as only the total has a limit, but each PDF must be
// valid.
TEST(MetafileVectorPdf, TheWordsOfTextRecordsCanBeFoundInThePdf) {
  TempDir dir;
  const std::pair<const char*, const char*> folders[] = {
      {"emf", ".emf"}, {"emf-uemf", ".emf"}, {"emf-written", ".emf"}, {"emf-plus", ".emf"}, {"wmf", ".wmf"}};
  std::size_t words = 0, found = 0, files = 0;
  std::vector<std::pair<double, std::string>> worst;
  std::map<std::string, std::pair<std::size_t, std::size_t>> byFolder;  // found, words
  for (const auto& [folder, extension] : folders)
    for (const fs::path& path : CorpusFiles(folder, extension)) {
      TMetafile metafile;
      metafile.LoadFromFile(path.string());
      const std::vector<WideString> expected = RecordWords(metafile);
      // Files without readable words are left out, which also keeps the division by
      // expected.size() below from meeting zero.
      if (expected.empty()) continue;
      SCOPED_TRACE(path.string());
      ++files;
      const std::string pdf = dir.File(std::string(folder) + "-" + path.filename().string() + ".pdf");
      WriteMetafilePdf(metafile, pdf);
      ASSERT_TRUE(testing_support::QpdfCheck(pdf));
      const std::vector<WideString> extracted = Words(Utf8ToWide(testing_support::PdfToText(pdf)));
      // Only presence counts: a word that occurs five times in the records scores five even if it
      // is extracted once. Order and position on the page play no part.
      const std::set<WideString> present(extracted.begin(), extracted.end());
      std::size_t here = 0;
      for (const WideString& w : expected) here += present.count(w);
      words += expected.size();
      found += here;
      byFolder[folder].first += here;
      byFolder[folder].second += expected.size();
      worst.emplace_back(static_cast<double>(here) / expected.size(), std::string(folder) + "/" + path.filename().string());
    }
  // Pairs sort by their share first, so the files with the lowest recall come first and the
  // listing below shows up to ten of them.
  std::sort(worst.begin(), worst.end());
  const double recall = words ? static_cast<double>(found) / words : 0;
  std::printf("text recall: %zu of %zu words in %zu files (%.4f)\n", found, words, files, recall);
  for (const auto& [folder, counts] : byFolder)
    std::printf("  %s: %zu of %zu\n", folder.c_str(), counts.first, counts.second);
  for (std::size_t i = 0; i < worst.size() && i < 10; ++i) std::printf("  %.3f %s\n", worst[i].first, worst[i].second.c_str());
  EXPECT_GE(files, 100u) << "the corpus files with text were found";
  EXPECT_GE(recall, 0.97);
}

namespace {

// Whether a metafile carries EMF+ records.
bool HasEmfPlusRecords(const TMetafile& metafile) {
  bool found = false;
  TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) {
    // The order of the tests matters: the record is read as a comment only once its type and fixed
    // part are known to fit.
    if (r.Type() == EMR_GDICOMMENT && HoldsFixedPart(r) && IsEmfPlusComment(TEmrComment(r))) found = true;
  });
  return found;
}

// A metafile's GDI records drawn by the raster player, as the raster pages show them.
Picture RasterDrawing(const TMetafile& metafile) {
  // The raster size is the metafile's size in pixels, the same as the page made by
  // WriteMetafilePdf, so both pictures have one scale.
  const auto bitmap = RenderMetafileToBitmap(metafile.EmfData(), metafile.Width(), metafile.Height());
  Picture out{bitmap->Width(), bitmap->Height(), std::vector<double>(3 * std::size_t(bitmap->Width()) * bitmap->Height())};
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) {
      const TColor c = bitmap->Pixel(x, y);
      double* rgb = &out.Rgb[3 * (std::size_t(y) * out.Width + x)];
      // TColor keeps red in its lowest byte and blue in the third, so clBlue, 0xFF0000, becomes
      // (0, 0, 255) in the picture's red, green, blue order.
      rgb[0] = c & 0xFF;
      rgb[1] = (c >> 8) & 0xFF;
      rgb[2] = (c >> 16) & 0xFF;
    }
  return out;
}

}  // namespace

TEST(MetafileVectorPdf, EmfPlusDrawingsLookLikeTheirGdiFallback) {
  // The dual files' GDI records draw the same picture as their EMF+ records; the vector page
  // draws the EMF+ records (and the GDI records after GetDC), the raster player only GDI records.
  TempDir dir;
  std::size_t withEmfPlus = 0;
  for (const fs::path& path : CorpusFiles("emf-plus", ".emf")) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    TMetafile metafile;
    metafile.LoadFromFile(path.string());
    const std::string pdf = dir.File(name + ".pdf");
    WriteMetafilePdf(metafile, pdf);
    // Validity is checked before the skip below, so files of this folder without EMF+ records are
    // still converted and checked.
    ASSERT_TRUE(testing_support::QpdfCheck(pdf));
    if (!HasEmfPlusRecords(metafile)) continue;
    ++withEmfPlus;
    const double similarity = Similarity(OnWhite(testing_support::RenderWithMutool(pdf, 1, 96)), RasterDrawing(metafile));
    std::printf("similarity %-40s %.3f\n", name.c_str(), similarity);
    EXPECT_GE(similarity, 0.95);
  }
  // The count is exact, so adding or removing a corpus file with EMF+ records means changing this
  // number too.
  EXPECT_EQ(withEmfPlus, 3u) << "the corpus files with EMF+ records were found";
}

}  // namespace seitenwerk
