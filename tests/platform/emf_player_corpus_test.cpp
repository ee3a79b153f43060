#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/base/Exceptions.h"
#include "platform/pictures/Metafile.h"
#include "platform/raster/EmfPlayer.h"
#include "tests/support/Paths.h"
#include "tests/support/Png.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;
using testing_support::CorpusDir;

// Of the pixels that are not background in either picture, the share whose colour is matched
// within a tolerance by the other picture at the same place or one pixel away. Both pictures are
// softened by a 3 × 3 box first, so that antialiasing and half-pixel offsets do not count as
// faults. A blank picture scores 0.
double Similarity(const TBitmap& picture, const testing_support::RenderedPage& reference) {
  const int w = reference.Width, h = reference.Height;
  // A 3 × 3 box average, computed along rows and then along columns.
  auto soften = [&](const std::vector<int>& rgb) {
    std::vector<int> rows(rgb.size()), out(rgb.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int dx = -1; dx <= 1; ++dx) sum += rgb[(std::size_t(y) * w + std::clamp(x + dx, 0, w - 1)) * 3 + c];
          rows[(std::size_t(y) * w + x) * 3 + c] = sum;
        }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int dy = -1; dy <= 1; ++dy) sum += rows[(std::size_t(std::clamp(y + dy, 0, h - 1)) * w + x) * 3 + c];
          out[(std::size_t(y) * w + x) * 3 + c] = sum / 9;
        }
    return out;
  };
  std::vector<int> drawn(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.ScanLine(y);  // blue, green, red
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) drawn[(std::size_t(y) * w + x) * 3 + c] = row[3 * x + 2 - c];
  }
  const std::vector<int> ours = soften(drawn);
  const std::vector<int> theirs = soften(std::vector<int>(reference.Rgb.begin(), reference.Rgb.end()));
  auto at = [&](const std::vector<int>& p, int x, int y) { return &p[(std::size_t(y) * w + x) * 3]; };
  auto matched = [&](const std::vector<int>& a, const std::vector<int>& b, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int* p = at(a, x, y);
        const int* q = at(b, nx, ny);
        if (std::abs(p[0] - q[0]) <= 40 && std::abs(p[1] - q[1]) <= 40 && std::abs(p[2] - q[2]) <= 40) return true;
      }
    return false;
  };
  long long close = 0, counted = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int* p = at(ours, x, y);
      const int* q = at(theirs, x, y);
      if (std::min({p[0], p[1], p[2], q[0], q[1], q[2]}) > 215) continue;
      ++counted;
      close += matched(ours, theirs, x, y) && matched(theirs, ours, x, y);
    }
  return counted ? static_cast<double>(close) / static_cast<double>(counted) : 0;
}

struct CorpusCase {
  const char* folder;
  const char* file;
  const char* reference;  // in wmf/
  double least;           // the share measured, less a margin
};

// LibreOffice sizes its page to the drawing's bounding box, so its files cannot line up with the
// reference pictures and score low, and Inkscape's Windows metafiles lose the clipping; their
// floors still catch a drawing that goes missing. Windows metafiles play through their conversion
// to enhanced metafiles.

TEST(EmfPlayerCorpusTest, WrittenDrawingsLookLikeTheirReferences) {
  const CorpusCase cases[] = {
      {"emf-written", "01-lines-dashes.inkscape.emf", "01-lines-dashes.png", 0.90},
      {"emf-written", "01-lines-dashes.libreoffice.emf", "01-lines-dashes.png", 0.25},
      {"emf-written", "02-fill-rules.inkscape.emf", "02-fill-rules.png", 0.88},
      {"emf-written", "02-fill-rules.libreoffice.emf", "02-fill-rules.png", 0.50},
      {"emf-written", "03-ellipses-arcs.inkscape.emf", "03-ellipses-arcs.png", 0.90},
      {"emf-written", "05-beziers.inkscape.emf", "05-beziers.png", 0.91},
      {"emf-written", "06-hatch-patterns.inkscape.emf", "06-hatch-patterns.png", 0.70},
      {"emf-written", "07-text-fonts.inkscape-textpath.emf", "07-text-fonts.png", 0.92},
      {"emf-written", "07-text-fonts.inkscape.emf", "07-text-fonts.png", 0.91},
      {"emf-written", "07-text-fonts.libreoffice.emf", "07-text-fonts.png", 0.20},
      {"emf-written", "09-raster-image.inkscape.emf", "09-raster-image.png", 0.87},
      {"emf-written", "09-raster-image.libreoffice.emf", "09-raster-image.png", 0.49},
      {"emf-written", "10-clipping.inkscape.emf", "10-clipping.png", 0.90},
      {"emf-written", "10-clipping.libreoffice.emf", "10-clipping.png", 0.52},
      {"emf-written", "13-banner-offset-viewbox.inkscape.emf", "13-banner-offset-viewbox.png", 0.80},
      {"emf-written", "13-banner-offset-viewbox.libreoffice.emf", "13-banner-offset-viewbox.png", 0.15},
      {"emf-written", "14-lo-native-shapes.libreoffice.emf", "14-lo-native-shapes.png", 0.92},
      {"wmf", "01-lines-dashes.inkscape.wmf", "01-lines-dashes.png", 0.90},
      {"wmf", "01-lines-dashes.libreoffice.wmf", "01-lines-dashes.png", 0.23},
      {"wmf", "02-fill-rules.inkscape.wmf", "02-fill-rules.png", 0.95},
      {"wmf", "02-fill-rules.libreoffice.wmf", "02-fill-rules.png", 0.50},
      {"wmf", "03-ellipses-arcs.inkscape.wmf", "03-ellipses-arcs.png", 0.95},
      {"wmf", "05-beziers.inkscape.wmf", "05-beziers.png", 0.95},
      {"wmf", "06-hatch-patterns.inkscape.wmf", "06-hatch-patterns.png", 0.70},
      {"wmf", "07-text-fonts.inkscape-textpath.wmf", "07-text-fonts.png", 0.94},
      {"wmf", "07-text-fonts.inkscape.wmf", "07-text-fonts.png", 0.93},
      {"wmf", "07-text-fonts.libreoffice.wmf", "07-text-fonts.png", 0.20},
      {"wmf", "09-raster-image.inkscape.wmf", "09-raster-image.png", 0.74},
      {"wmf", "09-raster-image.libreoffice.wmf", "09-raster-image.png", 0.48},
      {"wmf", "10-clipping.inkscape.wmf", "10-clipping.png", 0.34},
      {"wmf", "10-clipping.libreoffice.wmf", "10-clipping.png", 0.51},
      {"wmf", "13-banner-offset-viewbox.inkscape.wmf", "13-banner-offset-viewbox.png", 0.94},
      {"wmf", "13-banner-offset-viewbox.libreoffice.nonplaceable.wmf", "13-banner-offset-viewbox.png", 0.12},
      {"wmf", "13-banner-offset-viewbox.libreoffice.wmf", "13-banner-offset-viewbox.png", 0.12},
      {"wmf", "14-lo-native-shapes.libreoffice.wmf", "14-lo-native-shapes.png", 0.92},
  };
  for (const CorpusCase& c : cases) {
    SCOPED_TRACE(c.file);
    TMetafile metafile;
    metafile.LoadFromFile((CorpusDir() / c.folder / c.file).string());
    const auto reference = testing_support::ReadPng((CorpusDir() / "wmf" / c.reference).string());
    ASSERT_GT(reference.Width, 0);
    TBitmap picture(reference.Width, reference.Height);
    picture.Fill(clWhite);
    const TEmfPlayback playback = PlayEnhancedMetafile(metafile.EmfData(), picture, Rect(0, 0, reference.Width, reference.Height));
    EXPECT_TRUE(playback.Sound()) << playback.Error;
    EXPECT_GE(Similarity(picture, reference), c.least);
  }
}

}  // namespace

namespace {

// Every file of the corrupted set either fails to load with a clear error or plays to its end;
// the sanitizers watch that nothing reads beyond a buffer. Where the broken record is one the
// player reads, the playback names it and goes on with the records after it.
TEST(EmfPlayerCorpusTest, CorruptedFilesPlayOrFailCleanly) {
  const std::map<std::string, std::string> namedFaults = {
      {"bad_corrupted_2014-12-07-235709.emf", "(type 84)"},  // text longer than its record
      {"bad_corrupted_2016-02-02-225639.emf", "(type 76)"},  // bitmap header of absurd size
  };
  int played = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(CorpusDir() / "emf-bad")) {
    if (entry.path().extension() != ".emf") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    TMetafile metafile;
    try {
      metafile.LoadFromFile(entry.path().string());
    } catch (const EInvalidGraphic&) {
      ++refused;
      continue;
    }
    TBitmap target(200, 200);
    target.Fill(clWhite);
    const TEmfPlayback playback = PlayEnhancedMetafile(metafile.EmfData(), target, Rect(0, 0, 200, 200));
    ++played;
    const auto fault = namedFaults.find(name);
    if (fault != namedFaults.end()) {
      EXPECT_NE(playback.Error.find(fault->second), std::string::npos) << playback.Error;
      EXPECT_GT(playback.Records, 100u);
    }
  }
  EXPECT_EQ(played + refused, 10);
  EXPECT_GE(played, 9);
}

}  // namespace

namespace {

// The map-mode files draw one page in each mode, with the units and axis directions of the mode;
// played to the same size they must show the same picture.
TEST(EmfPlayerCorpusTest, EveryMapModeDrawsTheSamePage) {
  auto render = [](const char* name) {
    TMetafile metafile;
    metafile.LoadFromFile((CorpusDir() / "emf-uemf" / name).string());
    return RenderMetafileToBitmap(metafile.EmfData(), 561, 397);
  };
  const auto text = render("test_mm_text_ref.emf");
  for (const char* name : {"test_mm_lometric_ref.emf", "test_mm_himetric_ref.emf", "test_mm_loenglish_ref.emf",
                           "test_mm_hienglish_ref.emf", "test_mm_twips_ref.emf", "test_mm_isotropic_ref.emf",
                           "test_mm_anisotropic_ref.emf"}) {
    SCOPED_TRACE(name);
    const auto other = render(name);
    long long same = 0;
    for (int y = 0; y < text->Height(); ++y)
      for (int x = 0; x < text->Width(); ++x) {
        const auto a = static_cast<std::uint32_t>(text->Pixel(x, y)), b = static_cast<std::uint32_t>(other->Pixel(x, y));
        same += std::abs(GetRValue(a) - GetRValue(b)) <= 40 && std::abs(GetGValue(a) - GetGValue(b)) <= 40 &&
                std::abs(GetBValue(a) - GetBValue(b)) <= 40;
      }
    // Measured: 0.992 for MM_LOENGLISH, whose coarse unit rounds the outlines, 0.999 or more for
    // the others.
    EXPECT_GE(static_cast<double>(same) / (static_cast<double>(text->Width()) * text->Height()), 0.98);
  }
}

}  // namespace

}  // namespace seitenwerk
