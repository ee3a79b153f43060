/*
 * Checks the image objects and drawing operators that the engine writes for pictures. Documents
 * come from WritePdf, mostly with compression off so that the content streams can be compared as
 * text, and several are also rendered and compared with the source bitmap. The expected numbers
 * follow from two rules: a pixel is 0.75 points, and PDF measures y upwards from the bottom edge.
 * Object 9 is the first image in these one-page documents, so a change in the order of written
 * objects breaks the lookups by number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/imaging/JpegImage.h"
#include "tests/pdf/image_documents.h"

namespace seitenwerk {

namespace {

using image_test::Count;
using image_test::Document;
using image_test::FirstDifference;
using image_test::Gradient;
using image_test::ImagePdfEngine;
using image_test::ObjectText;
using image_test::PageContents;
using image_test::RasterOf;
using image_test::WritePdf;
using testing_support::TempDir;

// Serves as a complete setup or as the first step of one. Tests that need a smaller page set the
// page size again afterwards, and the later call counts.
void Uncompressed(ImagePdfEngine& e) {
  e.Compression().SetEnabled(false);
  e.PicturePage(800, 600);
}

TEST(ImageObjectsTest, APictureBecomesOneDeflatedRgbObjectOverThePage) {
  TempDir dir;
  const TBitmap picture = Gradient(800, 600);
  const Document doc = WritePdf(dir, "picture", [](ImagePdfEngine& e) { e.PicturePage(800, 600); },
                                [&](ImagePdfEngine& e) { e.DrawImage(0, 0, picture); });
  // Page 6, contents 7, length 8, the image 9.
  EXPECT_THAT(ObjectText(doc.Bytes, 9),
              ::testing::MatchesRegex("<< /Type/XObject/Subtype/Image/Name/Img00/Width 800/Height 600"
                                      "/BitsPerComponent 8/Filter/FlateDecode/ColorSpace/DeviceRGB/Length [0-9]+>>\r\n"));
  EXPECT_NE(doc.Bytes.find("/ProcSet 4 0 R/XObject <</Img00 9 0 R >>\r\n"), std::string::npos);
  EXPECT_NE(testing_support::PdfInfo(doc.Path).find("600 x 450 pts"), std::string::npos);
  // No tolerance is given: Flate is lossless and the picture lies on the pixel grid, so the render
  // must match exactly.
  EXPECT_EQ(FirstDifference(RasterOf(picture), testing_support::RenderWithMutool(doc.Path)), "");

  const Document plain = WritePdf(dir, "plain", Uncompressed, [&](ImagePdfEngine& e) { e.DrawImage(0, 0, picture); });
  // Cuts off what the page writes before the picture. Adding 3 skips the line break and the Q, so
  // the text begins at the line break before the picture's own q. The matrix holds 800 * 0.75 =
  // 600 and 600 * 0.75 = 450.
  EXPECT_EQ(PageContents(plain.Bytes).at(0).substr(PageContents(plain.Bytes).at(0).find("\r\nQ\r\nq") + 3),
            "\r\nq\r\n600.0000 0 0 450.0000 0.0000 0.0000 cm\r\n/Img00 Do\r\nQ\r\n\r\nQ\r\n");
  // Without compression the samples are the rows of red, green and blue bytes, top row first.
  const std::string samples = plain.Bytes.substr(plain.Bytes.find("stream\r\n", plain.Bytes.find("/Img00/Width")) + 8,
                                                 800 * 600 * 3);
  // 800 * 600 pixels of three bytes are 1440000.
  EXPECT_THAT(ObjectText(plain.Bytes, 9), ::testing::HasSubstr("/ColorSpace/DeviceRGB/Length 1440000>>"));
  // The first two pixels: 0,0 is black, and at x = 1 red is 255 / 799 = 0 in whole numbers while
  // blue is 7.
  EXPECT_EQ(std::string(samples.begin(), samples.begin() + 6),
            std::string({char(0), char(0), char(0), char(0), char(0), char(7)}));
  // The last pixel starts at byte 1439997. Its blue is (5593 + 7787) & 0xFF = 68.
  const std::size_t last = (599 * 800 + 799) * 3;
  EXPECT_EQ(std::string(samples.begin() + last, samples.begin() + last + 3),
            std::string({char(255), char(255), char((799 * 7 + 599 * 13) & 0xFF)}));
}

// The second rectangle is 40 x 20, the picture's own size, or 20 x 10. Without stretching, the
// smaller size needs an object of its own; with stretching, one object serves both and the
// placement matrix does the scaling.
TEST(ImageObjectsTest, EqualVariantsShareOneObject) {
  const TBitmap picture = Gradient(40, 20);
  const struct {
    const char* Name;
    bool Stretch;
    TkvRect Second;
    int Objects;
    std::vector<std::string> Drawn;
  } cases[] = {
      {"same size twice", false, {50, 50, 90, 70}, 1, {"/Img00 Do", "/Img00 Do"}},
      {"other size, not stretched", false, {50, 50, 70, 60}, 2, {"/Img00 Do", "/Img01 Do"}},
      {"other size, stretched", true, {50, 50, 70, 60}, 1, {"/Img00 Do", "/Img00 Do"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Document doc = WritePdf(
        dir, "reuse",
        [&](ImagePdfEngine& e) {
          Uncompressed(e);
          e.ImageSettings().SetStretch(c.Stretch);
        },
        [&](ImagePdfEngine& e) {
          const int index = e.AddImageAsResource(picture);
          e.DrawImage(TkvRect{0, 0, 40, 20}, index);
          e.DrawImage(c.Second, index);
        });
    EXPECT_EQ(Count(doc.Bytes, "/Subtype/Image"), c.Objects);
    const std::string content = PageContents(doc.Bytes).at(0);
    std::vector<std::string> drawn;
    // Collects the drawing operators in their order on the page. The 3 takes in " Do" behind the
    // name.
    for (std::size_t at = content.find("/Img"); at != std::string::npos; at = content.find("/Img", at + 1))
      drawn.push_back(content.substr(at, content.find(" Do", at) + 3 - at));
    EXPECT_EQ(drawn, c.Drawn);
  }
  // A later page draws the object of the first when the picture is kept as a resource.
  const Document pages = WritePdf(dir, "pages", Uncompressed, [&](ImagePdfEngine& e) {
    const int index = e.AddImageAsResource(picture);
    e.DrawImage(TkvRect{0, 0, 40, 20}, index);
    e.NewPage();
    e.DrawImage(TkvRect{0, 0, 40, 20}, index);
  });
  EXPECT_EQ(Count(pages.Bytes, "/Subtype/Image"), 1);
  EXPECT_THAT(PageContents(pages.Bytes), ::testing::Each(::testing::HasSubstr("/Img00 Do")));
}

TEST(ImageObjectsTest, InclinationTurnsThePictureCounterClockwiseAboutTheTopLeftCorner) {
  TempDir dir;
  const TBitmap picture = Gradient(40, 20);
  // Returns the content from the last q on, which is the placement of the picture, together with
  // the file's path. Each call writes the same file name again, so a path is good for rendering
  // just until the next call.
  auto placement = [&](int degrees) {
    const Document doc = WritePdf(
        dir, "turn",
        [&](ImagePdfEngine& e) {
          Uncompressed(e);
          e.PicturePage(200, 200);
          e.ImageSettings().SetInclination(degrees);
        },
        [&](ImagePdfEngine& e) { e.DrawImage(100, 100, picture); });
    const std::string content = PageContents(doc.Bytes).at(0);
    return std::pair{content.substr(content.rfind("\r\nq")), doc.Path};
  };
  // The page is 150 points high. The picture's 40 x 20 pixels are 30 x 15 points, its left edge is
  // at 75 and its bottom at 150 - 75 - 15 = 60.
  const std::string still = "\r\nq\r\n30.0000 0 0 15.0000 75.0000 60.0000 cm\r\n/Img00 Do\r\nQ\r\n\r\nQ\r\n";
  EXPECT_EQ(placement(0).first, still);
  // A full turn must give the same plain matrix as no turn, without the rotation step.
  EXPECT_EQ(placement(360).first, still);
  // Turned by 90 degrees the bottom-left corner lies 20 px right of the top-left one.
  const auto [turned, path] = placement(90);
  EXPECT_EQ(turned,
            "\r\nq 1 0 0 1 90.0000 75.0000 cm\r0.0000 1.0000 -1.0000 0.0000 0 0 cm\r"
            "30.0000 0.0000 0.0000 15.0000 0 0 cm\r /Img00 Do\r\nQ\r\n\r\nQ\r\n");
  // Rendered: the picture's top-left pixel lands left of the turning point, its bottom-left one
  // right of it, and the picture now rises above the top-left corner.
  const auto page = testing_support::RenderWithMutool(path);
  const TBitmap& p = picture;
  // Red changes by about 6.5 per column and green by about 13 per row, so a limit of 16 forgives a
  // shift of one pixel along either axis. Blue wraps around at 256 and is left out.
  auto near = [](unsigned a, TColor b) {
    const std::uint32_t rgb = ColorToRGB(b);
    return std::abs(int(a >> 16) - GetRValue(rgb)) < 16 && std::abs(int((a >> 8) & 0xFF) - GetGValue(rgb)) < 16;
  };
  // After the turn the picture covers columns 100 to 119 and rows 60 to 99: its rows now run to
  // the right and its columns upwards.
  EXPECT_TRUE(near(page.Pixel(100, 99), p.Pixel(0, 0))) << std::hex << page.Pixel(100, 99);
  EXPECT_TRUE(near(page.Pixel(119, 99), p.Pixel(0, 19))) << std::hex << page.Pixel(119, 99);
  EXPECT_TRUE(near(page.Pixel(100, 61), p.Pixel(39, 0))) << std::hex << page.Pixel(100, 61);
  // The picture would cover this point if it had not been turned.
  EXPECT_EQ(page.Pixel(100, 101), 0xFFFFFFu);
}

// The rectangle of 20,20 to 60,40 pixels runs from 15 to 45 points across and from 150 - 15 = 135
// down to 150 - 30 = 120. The picture keeps its own 10 x 10 pixels, 7.5 points, in the top-left
// corner, so its lower edge is at 135 - 7.5 = 127.5.
TEST(ImageObjectsTest, FramesFillAndOutlineTheDisplayRectangle) {
  TempDir dir;
  const TBitmap picture = Gradient(10, 10);
  const struct {
    const char* Name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*Setup)(ImagePdfEngine&);
    std::string Frame;
  } cases[] = {
      {"all sides, solid brush",
       [](ImagePdfEngine& e) {
         // A solid brush gives a fill, written before the outline so that the line stays on top.
         // The pen of 4 pixels becomes a line width of 3 points.
         e.Brush().SetColor(clRed);
         e.Pen().SetWidth(4);
       },
       "\r\nq\r\n1.0000 0.0000 0.0000 rg\r\n15.0000 135.0000 m 15.0000 120.0000 l 45.0000 120.0000 l "
       "45.0000 135.0000 l 15.0000 135.0000 l \r\nf\r\nQ"
       "\r\nq\r\n[]0 d 3.0000 w\r0.0000 0.0000 0.0000 RG\r\n15.0000 135.0000 m 15.0000 120.0000 l "
       "45.0000 120.0000 l 45.0000 135.0000 l 15.0000 135.0000 l \r\n s Q"},
      {"left and bottom, clear brush, dashed pen",
       [](ImagePdfEngine& e) {
         // With a clear brush no fill is written. The two remaining sides are separate lines, each
         // with its own move, instead of one closed path.
         e.Brush().SetStyle(TBrushStyle::bsClear);
         e.Pen().SetStyle(TPenStyle::psDash);
         e.Frame().SetIsTop(false);
         e.Frame().SetIsRight(false);
       },
       "\r\nq\r\n[16 8]0 d 0.7500 w\r0.0000 0.0000 0.0000 RG\r\n15.0000 120.0000 m \r\n15.0000 135.0000 l "
       "\r\n45.0000 120.0000 m \r\n15.0000 120.0000 l \r\nS\r\nQ"},
      {"hatch brush, clear pen",
       [](ImagePdfEngine& e) {
         // The hatch is filled through the pattern colour space, and the clear pen leaves out the
         // outline.
         e.Brush().SetStyle(TBrushStyle::bsCross);
         e.Pen().SetStyle(TPenStyle::psClear);
       },
       "\r\nq\r\n/CSP cs 1.0000 1.0000 1.0000 /PC scn\r\nn\r\n15.0000 135.0000 m 15.0000 120.0000 l "
       "45.0000 120.0000 l 45.0000 135.0000 l 15.0000 135.0000 l \r\nh\r\nf\r\nQ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Document doc = WritePdf(
        dir, "frame",
        [&](ImagePdfEngine& e) {
          Uncompressed(e);
          e.PicturePage(200, 200);
          e.ImageSettings().SetIsFrame(true);
          c.Setup(e);
        },
        [&](ImagePdfEngine& e) { e.DrawImage(TkvRect{20, 20, 60, 40}, picture); });
    const std::string content = PageContents(doc.Bytes).at(0);
    const std::string placement = "\r\n\r\nq\r\n7.5000 0 0 7.5000 15.0000 127.5000 cm\r\n/Img00 Do\r\nQ";
    // Joining the two texts also checks their order: the frame comes directly before the picture,
    // which is therefore painted over it.
    EXPECT_NE(content.find(c.Frame + placement), std::string::npos) << content;
  }
}

// The path runs top-left, bottom-left, bottom-right, top-right and back. Turned by 90 degrees
// about the top-left corner 15,135, an offset (x, y) becomes (-y, x): the bottom-right corner, at
// (30, -15) from it, moves to (15, 30) and so to 30,165.
TEST(ImageObjectsTest, FrameCornersTurnWithTheInclination) {
  TempDir dir;
  const TBitmap picture = Gradient(10, 10);
  const struct {
    const char* Name;
    int Inclination;
    TkvRect Rect;
    std::string Path;
  } cases[] = {
      {"turned by 90 degrees", 90, {20, 20, 60, 40},
       "15.0000 135.0000 m 30.0000 135.0000 l 30.0000 165.0000 l 15.0000 165.0000 l 15.0000 135.0000 l "},
      // A rectangle without width (stretched, so that the picture keeps its pixels): its
      // bottom-right corner is its bottom-left one.
      {"zero width", 0, {20, 20, 20, 40},
       "15.0000 135.0000 m 15.0000 120.0000 l 15.0000 120.0000 l 15.0000 135.0000 l 15.0000 135.0000 l "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Document doc = WritePdf(
        dir, "turned-frame",
        [&](ImagePdfEngine& e) {
          Uncompressed(e);
          e.PicturePage(200, 200);
          e.ImageSettings().SetIsFrame(true);
          e.ImageSettings().SetInclination(c.Inclination);
          e.ImageSettings().SetStretch(true);
        },
        [&](ImagePdfEngine& e) { e.DrawImage(c.Rect, picture); });
    const std::string content = PageContents(doc.Bytes).at(0);
    EXPECT_EQ(Count(content, c.Path), 2) << content;  // the fill and the outline
  }
}

// A width of 61 is no multiple of 8, so rows end inside a byte. The formula gives many short runs,
// and the solid block adds longer ones.
TEST(ImageObjectsTest, MonochromeFaxOutputDecodesToTheSourcePixels) {
  TempDir dir;
  TBitmap picture(61, 23, TPixelFormat::pf1bit);
  picture.Fill(clWhite);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 61; ++x)
      if ((x * x + 3 * y) % 7 < 3 || (x > 20 && x < 40 && y > 5)) picture.SetPixel(x, y, clBlack);
  for (const auto& [format, k] : {std::pair{TkvOutputImageFormat::ifCCITT3, "0"},
                                  std::pair{TkvOutputImageFormat::ifCCITT4, "-1"}}) {
    SCOPED_TRACE(k);
    const Document doc = WritePdf(
        dir, "fax",
        [&](ImagePdfEngine& e) {
          e.PicturePage(61, 23);
          e.ImageSettings().SetOutputImageFormat(format);
        },
        [&](ImagePdfEngine& e) { e.DrawImage(0, 0, picture); });
    // The matcher has to cover the whole dictionary; just the length is left open, as it depends
    // on the coding.
    EXPECT_THAT(ObjectText(doc.Bytes, 9),
                ::testing::MatchesRegex(std::string("<< /Type/XObject/Subtype/Image/Name/Img00/Width 61/Height 23"
                                                    "/BitsPerComponent 1/Filter\\[/CCITTFaxDecode\\]/ColorSpace/"
                                                    "DeviceGray /DecodeParms \\[<</K ") +
                                        k + " /Columns 61 /Rows 23 >>\\]/Length [0-9]+>>\r\n"));
    EXPECT_EQ(FirstDifference(RasterOf(picture), testing_support::RenderWithMutool(doc.Path)), "");
  }
}

TEST(ImageObjectsTest, JpegOutputHonoursTheQuality) {
  TempDir dir;
  // Smooth colours: chroma subsampling keeps them.
  TBitmap picture(64, 48);
  // The factors keep the channels from wrapping: 63 * 4 = 252 and 47 * 5 = 235.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, RGB(x * 4, y * 5, 128));
  std::vector<std::size_t> sizes;
  // The order matters: the size comparison at the end takes entry 0 as quality 100 and entry 1 as
  // quality 10.
  for (int quality : {100, 10}) {
    SCOPED_TRACE(quality);
    const Document doc = WritePdf(
        dir, "jpeg",
        [&](ImagePdfEngine& e) {
          e.PicturePage(64, 48);
          e.ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifJPEG);
          e.ImageSettings().SetJPEGQuality(quality);
        },
        [&](ImagePdfEngine& e) { e.DrawImage(0, 0, picture); });
    const std::string dictionary = ObjectText(doc.Bytes, 9);
    EXPECT_THAT(dictionary, ::testing::MatchesRegex("<< /Type/XObject/Subtype/Image/Name/Img00/Width 64/Height 48"
                                                    "/BitsPerComponent 8/Filter/DCTDecode/ColorSpace/DeviceRGB"
                                                    "/Length [0-9]+>>\r\n"));
    // The length follows the last blank of the dictionary, and stoul stops at the closing
    // brackets.
    sizes.push_back(std::stoul(dictionary.substr(dictionary.rfind(' ') + 1)));
    // JPEG loses detail, so even the best quality gets a tolerance of 12 per channel. At quality
    // 10 only the size is checked.
    if (quality == 100) {
      EXPECT_EQ(FirstDifference(RasterOf(picture), testing_support::RenderWithMutool(doc.Path), 12), "");
    }
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

// Drives the engine directly because WritePdf would go on to read and check a file that must not
// exist here.
TEST(ImageObjectsTest, AnImageTooLargeToPrepareEndsTheDocumentWithoutAFile) {
  TempDir dir;
  ImagePdfEngine engine;
  engine.PicturePage(100, 100);
  // 300 pixels at 1 dpi fill 28800 screen pixels a side: far above the bitmap memory limit.
  engine.ImageSettings().SetAutoSize(true);
  engine.ImageSettings().SetSourceDPI(1);
  engine.SetFileName(dir.File("huge"));
  engine.BeginDoc();
  // Drawing must succeed: the error is expected from EndDoc, where the page is prepared. The
  // bitmap is a temporary and already gone by then.
  engine.DrawImage(TkvRect{0, 0, 10, 10}, TBitmap(300, 300));
  EXPECT_THROW(engine.EndDoc(), EInvalidGraphic);
  // The engine adds the extension to the name set above, so this is the path the document would
  // have had.
  EXPECT_FALSE(std::filesystem::exists(dir.File("huge.pdf")));
}

}  // namespace

}  // namespace seitenwerk
