#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ConversionProgress.h"
#include "app/ConversionRun.h"
#include "app/ConverterEngine.h"
#include "pdf/kvPDFEng.h"
#include "platform/metafile/EmfPlusRecords.h"
#include "platform/metafile/EmfReader.h"
#include "platform/pictures/Metafile.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/support/Paths.h"
#include "tests/support/PdfClients.h"

namespace seitenwerk {

namespace {

using testing_support::CorpusDir;
using testing_support::CorpusFiles;
using testing_support::TempDir;

// A metafile converted with --metafiles-as-raster must show what its vector page shows. The
// raster page is the player's bitmap (a raster conversion puts exactly that bitmap on its page);
// the vector page is the PDF of a vector conversion as MuPDF draws it at 96 dpi. They are compared
// over the pixels that either of them inks, as the white background would make any two drawings
// look alike. A pixel agrees when the other page has a colour near its own at the same place or
// at a neighbour, so that edges that antialias differently or sit half a pixel apart still agree.

constexpr int kInkLimit = 235;        // a channel below this is ink
constexpr int kColourTolerance = 64;  // per channel

struct TPage {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Rgb;  // 0xRRGGBB, row by row
  std::uint32_t At(int x, int y) const { return Rgb[static_cast<std::size_t>(y) * Width + x]; }
};

bool Inked(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) < kInkLimit || ((rgb >> 8) & 0xFF) < kInkLimit || (rgb & 0xFF) < kInkLimit;
}

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kColourTolerance)
      return false;
  return true;
}

bool NearAround(const TPage& page, int x, int y, std::uint32_t colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < page.Width && py < page.Height && Near(page.At(px, py), colour)) return true;
    }
  return false;
}

// The share of inked pixels on which the pages agree; 1 when neither inks anything.
double Agreement(const TPage& a, const TPage& b) {
  long long inked = 0, agreeing = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const std::uint32_t pa = a.At(x, y), pb = b.At(x, y);
      if (!Inked(pa) && !Inked(pb)) continue;
      ++inked;
      agreeing += NearAround(b, x, y, pa) && NearAround(a, x, y, pb);
    }
  return inked == 0 ? 1.0 : static_cast<double>(agreeing) / static_cast<double>(inked);
}

TPage RasterPage(const TMetafile& metafile) {
  const auto bitmap = RenderMetafileToBitmap(metafile.EmfData(), metafile.Width(), metafile.Height());
  TPage page{bitmap->Width(), bitmap->Height(), {}};
  page.Rgb.reserve(static_cast<std::size_t>(page.Width) * page.Height);
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const std::uint32_t bgr = static_cast<std::uint32_t>(bitmap->Pixel(x, y));
      page.Rgb.push_back(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
    }
  return page;
}

TPage VectorPage(const std::string& picture, const TempDir& out) {
  const auto engine = CreateConverterEngine();
  TSilentProgress progress;
  RunConversion(*engine, {{picture}, TOutputMode::omOneDocument, false, out.File("vector")}, progress);
  const std::string pdf = out.File("vector.pdf");
  EXPECT_TRUE(testing_support::QpdfCheck(pdf));
  const auto rendered = testing_support::RenderWithMutool(pdf, 1, 96);
  TPage page{rendered.Width, rendered.Height, {}};
  page.Rgb.reserve(static_cast<std::size_t>(page.Width) * page.Height);
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) page.Rgb.push_back(rendered.Pixel(x, y));
  return page;
}

struct TScore {
  std::string File;
  double Agreement = 0;
};

std::vector<std::string> ComparedFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"emf", "emf-uemf", "emf-written"})
    for (const auto& path : CorpusFiles(folder, ".emf")) files.push_back(path.string());
  for (const auto& path : CorpusFiles("wmf", ".wmf")) files.push_back(path.string());
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer build compares every fourth file; the optimised build compares them all.
  std::vector<std::string> subset;
  for (std::size_t i = 0; i < files.size(); i += 4) subset.push_back(files[i]);
  files = std::move(subset);
#endif
  return files;
}

// The agreement of a file's two pages; none for a page larger than the player draws (the raster
// conversion refuses it).
std::optional<TScore> ScoreOf(const std::string& file) {
  TMetafile metafile;
  metafile.LoadFromFile(file);
  if (static_cast<long long>(metafile.Width()) * metafile.Height() > MaxPlayerPixels) return std::nullopt;
  TempDir out;
  const TPage vector = VectorPage(file, out);
  const TPage raster = RasterPage(metafile);
  EXPECT_EQ(vector.Width, raster.Width);
  EXPECT_EQ(vector.Height, raster.Height);
  if (vector.Width != raster.Width || vector.Height != raster.Height) return TScore{file, 0};
  return TScore{std::filesystem::relative(file, CorpusDir()).string(), Agreement(vector, raster)};
}

TEST(RasterVectorAgreementTest, RasterPagesShowWhatVectorPagesShow) {
  const std::vector<std::string> files = ComparedFiles();
  ASSERT_GT(files.size(), 30u);
  std::vector<TScore> scores;
  int leftOut = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    if (const std::optional<TScore> score = ScoreOf(file)) scores.push_back(*score);
    else ++leftOut;
  }
  std::sort(scores.begin(), scores.end(), [](const TScore& a, const TScore& b) { return a.Agreement < b.Agreement; });
  const double median = scores[scores.size() / 2].Agreement;
  std::printf("raster/vector agreement over inked pixels, %zu files (%d too large left out): median %.4f\n",
              scores.size(), leftOut, median);
  for (std::size_t i = 0; i < std::min<std::size_t>(10, scores.size()); ++i)
    std::printf("  %.4f  %s\n", scores[i].Agreement, scores[i].File.c_str());
  // Floors: the median of the corpus, and for every file a share that only a page drawn blank
  // (or drawn somewhere else) falls below.
  EXPECT_GE(median, 0.87);
  EXPECT_GE(scores.front().Agreement, 0.08) << scores.front().File;
}

// Files that carry EMF+ records: every file of emf-plus/ and those of emf/ and emf-uemf/ with an
// EMF+ comment.
std::vector<std::string> EmfPlusFiles() {
  std::vector<std::string> files;
  for (const auto& path : CorpusFiles("emf-plus", ".emf")) files.push_back(path.string());
  std::vector<std::filesystem::path> others = CorpusFiles("emf", ".emf");
  for (const auto& path : CorpusFiles("emf-uemf", ".emf")) others.push_back(path);
  for (const auto& path : others) {
    TMetafile metafile;
    metafile.LoadFromFile(path.string());
    bool plus = false;
    TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& record) {
      if (record.Type() == EMR_GDICOMMENT && IsEmfPlusComment(TEmrComment(record))) plus = true;
    });
    if (plus) files.push_back(path.string());
  }
  return files;
}

TEST(RasterVectorAgreementTest, EmfPlusPicturesShowTheSameOnBothPages) {
  const std::vector<std::string> files = EmfPlusFiles();
  ASSERT_GT(files.size(), 20u);
  std::vector<TScore> scores;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    if (const std::optional<TScore> score = ScoreOf(file)) scores.push_back(*score);
  }
  ASSERT_FALSE(scores.empty());
  std::sort(scores.begin(), scores.end(), [](const TScore& a, const TScore& b) { return a.File < b.File; });
  std::vector<double> shares;
  std::printf("raster/vector agreement of EMF+ pictures over inked pixels, %zu files\n", scores.size());
  for (const TScore& score : scores) {
    std::printf("  %.4f  %s\n", score.Agreement, score.File.c_str());
    shares.push_back(score.Agreement);
  }
  std::sort(shares.begin(), shares.end());
  const double median = shares[shares.size() / 2];
  std::printf("  median %.4f\n", median);
  // Floors: the median, and for every file a share that a page drawn blank (or showing only the
  // fallback of its EMF+ drawing where that differs) falls below.
  EXPECT_GE(median, 0.86);
  EXPECT_GE(shares.front(), 0.55);
}

}  // namespace

}  // namespace seitenwerk
