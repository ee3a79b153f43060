#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/base/Colors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/WmfConverter.h"
#include "platform/pictures/Metafile.h"
#include "tests/platform/EmfText.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

namespace fs = std::filesystem;
using testing_support::DescribeEmf;
using Lines = std::vector<std::string>;

// Builds a Windows metafile record by record: 16-bit parameter words as the format lists them.
class TWmfBuilder {
public:
  TWmfBuilder(bool placeable, std::int16_t right = 1000, std::int16_t bottom = 500, std::uint16_t inch = 1000) {
    if (placeable) {
      Words({0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(right), static_cast<std::uint16_t>(bottom), inch,
             0, 0, 0});
    }
    FHeader = FBytes.size();
    Words({1, 9, 0x0300, 0, 0, 4, 0, 0, 0});
  }
  TWmfBuilder& Record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    const std::uint32_t words = 3 + static_cast<std::uint32_t>(params.size());
    Words({static_cast<std::uint16_t>(words & 0xFFFF), static_cast<std::uint16_t>(words >> 16), function});
    Words(params);
    return *this;
  }
  // Bytes as parameter words, padded to an even length.
  static std::vector<std::uint16_t> Text(const std::string& bytes) {
    std::vector<std::uint16_t> words((bytes.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      words[i / 2] |= static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) << (8 * (i % 2)));
    return words;
  }
  std::vector<std::uint8_t> Finish() {
    Record(0, {});
    return FBytes;
  }

private:
  void Words(const std::vector<std::uint16_t>& words) {
    for (std::uint16_t w : words) {
      FBytes.push_back(w & 0xFF);
      FBytes.push_back(w >> 8);
    }
  }
  std::vector<std::uint8_t> FBytes;
  std::size_t FHeader = 0;
};

std::vector<std::uint16_t> Cat(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::uint16_t U(int v) { return static_cast<std::uint16_t>(v); }

TEST(WmfConverterTest, RecordsBecomeTheirEnhancedCounterparts) {
  TWmfBuilder wmf(true, 1000, 500, 1000);  // 1000 x 500 units at 1000 per inch: 96 x 48 px
  wmf.Record(0x020B, {U(0), U(0)})                                 // SETWINDOWORG
      .Record(0x020C, {U(500), U(1000)})                           // SETWINDOWEXT y, x
      .Record(0x0103, {8})                                         // SETMAPMODE: the placement keeps its own
      .Record(0x02FA, {0, 3, 0, 0x00FF, 0x0000})                   // CREATEPENINDIRECT -> slot 0
      .Record(0x02FC, {0, 0xFF00, 0x0000, 0})                      // CREATEBRUSHINDIRECT -> slot 1
      .Record(0x012D, {0})                                         // SELECTOBJECT pen
      .Record(0x012D, {1})                                         // SELECTOBJECT brush
      .Record(0x041B, {U(40), U(30), U(20), U(10)})                // RECTANGLE bottom, right, top, left
      .Record(0x0324, {3, 0, 0, 10, 0, 5, 8})                      // POLYGON
      .Record(0x01F0, {0})                                         // DELETEOBJECT pen: slot 0 free again
      .Record(0x02FB, Cat({U(-20), 0, 0, 0, 700, 0x0000, 0xA1 << 8, 0, 0}, TWmfBuilder::Text("Arial")))  // font, Greek
      .Record(0x012D, {0})                                         // the font took slot 0
      .Record(0x0521, Cat(Cat({3}, TWmfBuilder::Text("\xE1\xE2\xE3")), {U(7), U(6)}))  // TEXTOUT αβγ at (6, 7)
      .Record(0x0626, {0x000F, 4, 0x5757, 0x4346})                 // ESCAPE: skipped
      .Record(0x7777, {1, 2, 3})                                   // unknown: skipped
      .Record(0x001E, {})                                          // SAVEDC
      .Record(0x020F, {U(-10), U(100)})                            // OFFSETWINDOWORG y, x
      .Record(0x0127, {U(-1)})                                     // RESTOREDC
      .Record(0x06FF, {0, 6, 0, 0, 0, 1, 0, 100, 0, 300, 200,      // CREATEREGION: one scan, one x-pair
                       2, 0, 200, 100, 300, 2})                   //   count, top, bottom, left, right, count
      .Record(0x012C, {1})                                         // SELECTCLIPREGION of the brush: nothing
      .Record(0x012D, {2})                                         // SELECTOBJECT region: clip in device units
      .Record(0x061D, {0x0021, 0x00F0, 5, 4, 3, 2})                // PATBLT: rop, height, width, y, x
      .Record(0x0940, {0x0021, 0x00F0, 0, 0, 0, 5, 4, 3, 2})       // DIBBITBLT without a bitmap
      .Record(0x0922, {0x0021, 0x00F0, 0, 0, 0, 5, 4, 3, 2});      // BITBLT without a bitmap
  const TWmfConversion result = ConvertWmfToEmf(wmf.Finish());
  EXPECT_EQ(result.Width, 96);
  EXPECT_EQ(result.Height, 48);
  const Lines expected = {
      "MAPMODE 8", "WINDOWORG (0,0)", "WINDOWEXT 1000 500", "VIEWPORTORG (0,0)", "VIEWPORTEXT 96 48",
      "WINDOWORG (0,0)", "WINDOWEXT 1000 500",
      "PEN 1 style 0 width 3 0000FF", "BRUSH 2 style 0 00FF00 hatch 0",
      "SELECT 1", "SELECT 2",
      "RECTANGLE 10 20 30 40",
      "POLYGON16 (0,0) (10,0) (5,8)",
      "DELETE 1",
      "FONT 1 Arial height -20 weight 700 italic 0 escapement 0 charset 161",
      "SELECT 1",
      "TEXTW (6,7) \"\\u03B1\\u03B2\\u03B3\" options 256",  // Windows-1253 bytes decoded
      "SAVEDC", "WINDOWORG (100,-10)", "RESTOREDC -1",
      "CLIPRGN mode 5 [10 0 29 19]",  // the region (100,0)-(300,200) in pixels
      "BITBLT (2,3) 4x5 rop F00021 no bitmap", "BITBLT (2,3) 4x5 rop F00021 no bitmap",
      "BITBLT (2,3) 4x5 rop F00021 no bitmap",
      "DELETE 1", "DELETE 2",
      "EOF",
  };
  EXPECT_EQ(DescribeEmf(result.Emf), expected);
}

// A clip region is written again only where selecting it changes the clip: a file that selects
// one large region over and over does not repeat it in the enhanced metafile.
TEST(WmfConverterTest, SelectingTheCurrentClipRegionAgainWritesNothing) {
  TWmfBuilder wmf(true, 1000, 500, 1000);
  const std::vector<std::uint16_t> region = {0, 6, 0, 0, 0, 1, 0, 100, 0, 300, 200, 2, 0, 200, 100, 300, 2};
  wmf.Record(0x06FF, region)                          // CREATEREGION -> slot 0
      .Record(0x012D, {0})                            // selected: written
      .Record(0x041B, {U(40), U(30), U(20), U(10)})   // RECTANGLE
      .Record(0x012D, {0})                            // the clip already: nothing
      .Record(0x012C, {0})                            // SELECTCLIPREGION of it: nothing
      .Record(0x0416, {U(40), U(30), U(20), U(10)})   // INTERSECTCLIPRECT changes the clip
      .Record(0x012D, {0})                            // written again
      .Record(0x020B, {U(0), U(50)})                  // SETWINDOWORG moves the region's pixels
      .Record(0x012D, {0})                            // written again
      .Record(0x001E, {})                             // SAVEDC
      .Record(0x0127, {U(-1)})                        // RESTOREDC brings back an older clip
      .Record(0x012D, {0})                            // written again
      .Record(0x01F0, {0})                            // DELETEOBJECT
      .Record(0x06FF, region)                         // the same shape, a new region in slot 0
      .Record(0x012D, {0});                           // written again
  int written = 0;
  for (const std::string& line : DescribeEmf(ConvertWmfToEmf(wmf.Finish()).Emf))
    written += line.rfind("CLIPRGN", 0) == 0;
  EXPECT_EQ(written, 5);
}

}  // namespace

namespace {

std::map<std::string, int> RecordCounts(const TMetafile& m) {
  std::map<std::string, int> counts;
  for (const std::string& line : DescribeEmf(m.EmfData())) counts[line.substr(0, line.find(' '))]++;
  return counts;
}

TEST(WmfConverterTest, EveryCorpusFileConvertsToAnEmfOfItsSize) {
  struct Case { const char* file; int width, height; };
  // Placeable sizes: the bounding box at its units per inch, at 96 pixels per inch. The file
  // without a placeable header takes its window extent in pixels.
  const Case cases[] = {
      {"wmf/01-lines-dashes.inkscape.wmf", 400, 300},
      {"wmf/01-lines-dashes.libreoffice.wmf", 373, 273},
      {"wmf/02-fill-rules.inkscape.wmf", 400, 300},
      {"wmf/02-fill-rules.libreoffice.wmf", 373, 273},
      {"wmf/03-ellipses-arcs.inkscape.wmf", 400, 300},
      {"wmf/05-beziers.inkscape.wmf", 400, 300},
      {"wmf/06-hatch-patterns.inkscape.wmf", 400, 300},
      {"wmf/07-text-fonts.inkscape-textpath.wmf", 400, 300},
      {"wmf/07-text-fonts.inkscape.wmf", 400, 300},
      {"wmf/07-text-fonts.libreoffice.wmf", 373, 273},
      {"wmf/09-raster-image.inkscape.wmf", 400, 300},
      {"wmf/09-raster-image.libreoffice.wmf", 373, 273},
      {"wmf/10-clipping.inkscape.wmf", 400, 300},
      {"wmf/10-clipping.libreoffice.wmf", 373, 273},
      {"wmf/13-banner-offset-viewbox.inkscape.wmf", 800, 100},
      {"wmf/13-banner-offset-viewbox.libreoffice.nonplaceable.wmf", 20199, 1678},
      {"wmf/13-banner-offset-viewbox.libreoffice.wmf", 763, 63},
      {"wmf/14-lo-native-shapes.libreoffice.wmf", 454, 302},
      {"emf-uemf/test_libuemf_ref.wmf", 1122, 794},
  };
  std::size_t wmfFiles = 0;
  for (const auto& e : fs::directory_iterator(testing_support::CorpusDir() / "wmf")) wmfFiles += e.path().extension() == ".wmf";
  EXPECT_EQ(wmfFiles + 1, std::size(cases)) << "a corpus file has no expectation";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = (testing_support::CorpusDir() / c.file).string();
    TMetafile picture;
    picture.LoadFromFile(file);
    EXPECT_FALSE(picture.Enhanced());
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    // The enhanced form, read on its own, has the same size and a sound record stream.
    TMetafile enhanced;
    enhanced.LoadFromEmfData(picture.EmfData());
    EXPECT_EQ(enhanced.Width(), c.width);
    EXPECT_EQ(enhanced.Height(), c.height);
    const TEmfReader reader(picture.EmfData());
    EXPECT_EQ(reader.Header().Bounds, Rect(0, 0, c.width - 1, c.height - 1));
    EXPECT_TRUE(reader.Enumerate([](const TEmfRecord&) {}).Complete());
    // Saving keeps the Windows metafile's own bytes.
    TMemoryStream saved;
    picture.SaveToStream(saved);
    EXPECT_EQ(saved.Bytes(), ReadFileBytes(file));
  }
}

TEST(WmfConverterTest, CorpusRecordsArriveInTheEnhancedForm) {
  // Counts from the corpus's own description of each file.
  struct Case { const char* file; std::map<std::string, int> counts; };
  const Case cases[] = {
      {"01-lines-dashes.inkscape.wmf",
       {{"LINETO", 18}, {"MOVETO", 18}, {"POLYGON16", 2}, {"POLYLINE16", 3}, {"PEN", 21}, {"BRUSH", 5}}},
      {"02-fill-rules.libreoffice.wmf", {{"POLYGON16", 68}, {"POLYPOLYGON16", 7}, {"SAVEDC", 18}, {"RESTOREDC", 18},
                                         {"INTERSECTCLIP", 1}, {"FONT", 1}}},
      {"07-text-fonts.libreoffice.wmf", {{"TEXTW", 13}, {"FONT", 13}}},
      {"09-raster-image.inkscape.wmf", {{"STRETCHDIBITS", 5}, {"STRETCHBLTMODE", 5}}},
      {"14-lo-native-shapes.libreoffice.wmf", {{"TEXTW", 2}, {"LINETO", 42}, {"POLYPOLYGON16", 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TMetafile picture;
    picture.LoadFromFile((testing_support::CorpusDir() / "wmf" / c.file).string());
    const std::map<std::string, int> counts = RecordCounts(picture);
    for (const auto& [name, count] : c.counts) {
      const auto it = counts.find(name);
      EXPECT_EQ(it == counts.end() ? 0 : it->second, count) << name;
    }
  }
}

TEST(WmfConverterTest, TextAndBitmapsDecode) {
  TMetafile text;
  text.LoadFromFile((testing_support::CorpusDir() / "wmf" / "07-text-fonts.libreoffice.wmf").string());
  const Lines lines = DescribeEmf(text.EmfData());
  // Windows-1252 bytes of the font's character set, as UTF-16.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "TEXTW (-99,430) \"Gr\\u00F6\\u00DFe: \\u00E4\\u00F6\\u00FC \\u00C4\\u00D6\\u00DC \\u00DF\" options 256"),
            lines.end());

  for (const char* file : {"09-raster-image.inkscape.wmf", "09-raster-image.libreoffice.wmf"}) {
    SCOPED_TRACE(file);
    TMetafile picture;
    picture.LoadFromFile((testing_support::CorpusDir() / "wmf" / file).string());
    int bitmaps = 0;
    TEmfReader(picture.EmfData()).Enumerate([&](const TEmfRecord& r) {
      if (r.Type() != EMR_STRETCHDIBITS) return;
      const TEmrStretchDIBits v(r);
      const TBitmap bitmap = DecodeDIB(v.Dib().Info.Span(), v.Dib().Bits.Span());
      EXPECT_EQ(bitmap.Width(), v.SrcSize().cx);
      EXPECT_EQ(bitmap.Height(), std::abs(v.SrcSize().cy));
      ++bitmaps;
    });
    EXPECT_GT(bitmaps, 0);
  }
}

TEST(WmfConverterTest, DibTransfersAndPatternBrushesKeepTheirPixelsAndPlaces) {
  // A packed DIB of 2 x 1 pixels, red then blue, 24 bits per pixel.
  std::string dib(40, '\0');
  const auto put32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) dib[at + i] = char(v >> (8 * i)); };
  put32(0, 40), put32(4, 2), put32(8, 1), dib[12] = 1, dib[14] = 24, put32(20, 8);
  dib += std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
  const std::vector<std::uint16_t> pixels = TWmfBuilder::Text(dib);
  TWmfBuilder wmf(true);
  wmf.Record(0x0940, Cat({0x0020, 0x00CC, 0, 0, 1, 2, 20, 10}, pixels))                // DIBBITBLT to (10,20)
      .Record(0x0B41, Cat({0x0020, 0x00CC, 1, 2, 0, 0, 30, 40, 60, 50}, pixels))      // DIBSTRETCHBLT 40x30 at (50,60)
      .Record(0x0F43, Cat({0x0020, 0x00CC, 0, 1, 2, 0, 0, 3, 4, 8, 7}, pixels))       // STRETCHDIB 4x3 at (7,8)
      .Record(0x0D33, Cat({0, 1, 0, 0, 0, 1, 2, 6, 5}, pixels))                       // SETDIBTODEV at (5,6)
      .Record(0x0142, Cat({5, 0}, pixels));                                           // DIBCREATEPATTERNBRUSH
  const TWmfConversion result = ConvertWmfToEmf(wmf.Finish());
  Lines transfers;
  int decoded = 0;
  TEmfReader(result.Emf).Enumerate([&](const TEmfRecord& r) {
    TEmfDib dib;
    if (r.Type() == EMR_STRETCHDIBITS) {
      transfers.push_back(testing_support::DescribeEmfRecord(r));
      dib = TEmrStretchDIBits(r).Dib();
    } else if (r.Type() == EMR_SETDIBITSTODEVICE) {
      const TEmrSetDIBitsToDevice v(r);
      transfers.push_back("SETDIBITSTODEVICE (" + std::to_string(v.Dest().X) + "," + std::to_string(v.Dest().Y) +
                          ") scans " + std::to_string(v.ScanCount()));
      dib = v.Dib();
    } else if (r.Type() == EMR_CREATEDIBPATTERNBRUSHPT) {
      transfers.push_back("DIBBRUSH");
      dib = TEmrCreateDibBrush(r).Dib();
    } else {
      return;
    }
    const TBitmap bitmap = DecodeDIB(dib.Info.Span(), dib.Bits.Span());
    EXPECT_EQ(bitmap.Pixel(0, 0), clRed);
    EXPECT_EQ(bitmap.Pixel(1, 0), clBlue);
    ++decoded;
  });
  const Lines expected = {
      "STRETCHDIBITS (10,20) 2x1 from (0,0) 2x1 rop CC0020",
      "STRETCHDIBITS (50,60) 40x30 from (0,0) 2x1 rop CC0020",
      "STRETCHDIBITS (7,8) 4x3 from (0,0) 2x1 rop CC0020",
      "SETDIBITSTODEVICE (5,6) scans 1",
      "DIBBRUSH",
  };
  EXPECT_EQ(transfers, expected);
  EXPECT_EQ(decoded, 5);
}

TEST(WmfConverterTest, MonochromePatternBrushBecomesAMonoBrushDib) {
  // An 8 x 2 bitmap of one bit per pixel: only the top-left pixel is set (white).
  const std::vector<std::uint16_t> brush = {0, 8, 2, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0080, 0x0000};
  TWmfBuilder wmf(true);
  wmf.Record(0x01F9, brush).Record(0x012D, {0});
  int checked = 0;
  TEmfReader(ConvertWmfToEmf(wmf.Finish()).Emf).Enumerate([&](const TEmfRecord& r) {
    if (r.Type() != EMR_CREATEMONOBRUSH) return;
    const TEmfDib dib = TEmrCreateDibBrush(r).Dib();
    const TBitmap bitmap = DecodeDIB(dib.Info.Span(), dib.Bits.Span());
    EXPECT_EQ(bitmap.Width(), 8);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Pixel(0, 0), clWhite);
    EXPECT_EQ(bitmap.Pixel(1, 0), clBlack);
    EXPECT_EQ(bitmap.Pixel(0, 1), clBlack);
    ++checked;
  });
  EXPECT_EQ(checked, 1);
}

TEST(WmfConverterTest, ExtremeWindowValuesSaturateInsteadOfOverflowing) {
  TWmfBuilder wmf(true, 32767, 32767, 1);  // 32767 inches: a picture of 3145632 pixels square
  for (int i = 0; i < 3; ++i) wmf.Record(0x0410, {1, U(32767), 1, U(32767)});  // SCALEWINDOWEXT x32767
  for (int i = 0; i < 3; ++i) wmf.Record(0x020F, {U(32767), U(32767)});        // OFFSETWINDOWORG
  wmf.Record(0x020C, {1, 1})                                                   // SETWINDOWEXT 1 x 1
      .Record(0x020B, {U(-32768), U(-32768)})                                  // SETWINDOWORG far away
      .Record(0x06FF, {0, 6, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, U(32767), U(32767), U(32767), U(32767), 2})
      .Record(0x012D, {0});                                                    // select the region
  const Lines lines = DescribeEmf(ConvertWmfToEmf(wmf.Finish()).Emf);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "WINDOWEXT 2147483647 2147483647"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CLIPRGN mode 5 [2147483647 2147483647 2147483647 2147483647]"),
            lines.end());
}

TEST(WmfConverterTest, BrokenFilesAreRefused) {
  const std::vector<std::uint8_t> good = TWmfBuilder(true).Record(0x041B, {1, 1, 0, 0}).Finish();
  ASSERT_NO_THROW(ConvertWmfToEmf(good));
  struct Case { const char* name; std::vector<std::uint8_t> bytes; const char* error; };
  std::vector<std::uint8_t> cut = good;
  cut.resize(cut.size() - 6);  // no end record
  std::vector<std::uint8_t> huge = good;
  huge[22 + 18] = 0xFF, huge[22 + 19] = 0xFF;  // first record claims 65535 words
  std::vector<std::uint8_t> noHeader = good;
  noHeader[22] = 7;  // header type neither memory nor disk
  std::vector<std::uint8_t> tiny = good;
  tiny[22 + 18] = 2, tiny[22 + 19] = 0;  // a record of two words
  const Case cases[] = {
      {"no end record", cut, "breaks off"},
      {"record beyond the file", huge, "invalid size of 65535 words"},
      {"record below its header", tiny, "invalid size of 2 words"},
      {"no window extent to size it", TWmfBuilder(false).Record(0x041B, {1, 1, 0, 0}).Finish(), "has no size"},
      {"no metafile header", noHeader, "Not a Windows metafile"},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "too short for its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ConvertWmfToEmf(c.bytes);
      ADD_FAILURE() << "converted";
    } catch (const EMetafileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
    TMemoryStream data;
    data.WriteBuffer(c.bytes.data(), c.bytes.size());
    data.SetPosition(0);
    TMetafile picture;
    EXPECT_THROW(picture.LoadFromStream(data), EInvalidGraphic);
  }
}

}  // namespace

}  // namespace seitenwerk
