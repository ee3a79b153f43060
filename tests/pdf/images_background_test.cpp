/*
 * Checks how background pictures and page thumbnails end up in the written PDF. Both tests write
 * documents through WritePdf, then look for exact dictionary and content text in the bytes. The
 * background test also renders page 1 to see where the picture lands, and the thumbnail test asks
 * qpdf for the object that a page refers to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/pdf/image_documents.h"

namespace seitenwerk {

namespace {

using image_test::Count;
using image_test::Document;
using image_test::Gradient;
using image_test::ObjectText;
using image_test::ImagePdfEngine;
using image_test::PageContents;
using image_test::WritePdf;
using testing_support::TempDir;

// The page of 800 x 600 pixels measures 600 x 450 points, while the picture's 100 x 50 pixels
// count as points. PDF measures y from the bottom edge, so the centred picture starts at (600 -
// 100) / 2 = 250 and (450 - 50) / 2 = 200, and the top-left one at y = 450 - 50 = 400.
TEST(BackgroundPictureTest, ThePatternPlacesThePictureByTheDisplayType) {
  TempDir dir;
  TBitmap picture(100, 50);
  picture.Fill(clBlue);
  const struct {
    TkvBackgroundDisplayType Type;
    std::string Fill;
    int InsideX, InsideY;  // a point of the picture on the page rendered at 72 dpi
  } cases[] = {
      {TkvBackgroundDisplayType::dtCenter, "250.0000 200.0000 100.0000 50.0000 re f", 300, 225},
      {TkvBackgroundDisplayType::dtTopLeft, "0.0000 400.0000 100.0000 50.0000 re f", 5, 5},
      {TkvBackgroundDisplayType::dtBottomRight, "500.0000 0.0000 100.0000 50.0000 re f", 595, 445},
      {TkvBackgroundDisplayType::dtTile, "0.0000 0.0000 600.0000 450.0000 re f", 350, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fill);
    const Document doc = WritePdf(
        dir, "background",
        [&](ImagePdfEngine& e) {
          // PageContents searches the content streams as text, which needs them uncompressed.
          e.Compression().SetEnabled(false);
          e.PicturePage(800, 600);
          e.SetBackgroundImage(&picture);
          e.SetBackgroundImageDisplayType(c.Type);
        },
        [](ImagePdfEngine& e) { e.NewPage(); });
    // Both pages paint the pattern; the picture object is written once, with the first page.
    for (const std::string& content : PageContents(doc.Bytes))
      EXPECT_NE(content.find("re f \r\n/CSP cs /PI scn n " + c.Fill + "\r\nQ"), std::string::npos) << content;
    // 100 x 50 pixels of three bytes give the length of 15000.
    EXPECT_EQ(Count(doc.Bytes, "/Name/Img0/Width 100/Height 50/BitsPerComponent 8/ColorSpace/DeviceRGB/Length 15000"), 1);
    EXPECT_THAT(ObjectText(doc.Bytes, 5), ::testing::MatchesRegex("<<\r\n/ColorSpace <</CSP \\[/Pattern /DeviceRGB\\]>>\r\n"
                                                                  "/Pattern <</PI [0-9]+ 0 R>>\r\n/ProcSet 4 0 R"
                                                                  "/XObject << /Img0 9 0 R >>\r\n>>\r\n"));
    // Takes the first two numbers of the fill rectangle, such as "250.0000 200.0000". The pattern
    // matrix must move the cell to that same corner, or the rectangle would cut through two
    // neighbouring cells.
    const std::string origin = c.Fill.substr(0, c.Fill.find(' ', c.Fill.find(' ') + 1));
    EXPECT_TRUE(doc.Bytes.find("/Type/Pattern/PatternType 1/PaintType 1/Resources << /ProcSet "
                                                "[/PDF /ImageC] /XObject << /Img0 9 0 R >> \r\n>>/TilingType 1"
                                                "/BBox [0 0 100.0000 50.0000]/Matrix [1 0 0 1 " +
                                                origin + "]/XStep 100.0000/YStep 50.0000/Length 45\r\n") != std::string::npos);
    // At 72 dpi a rendered pixel is one point, with y counted from the top.
    const auto page = testing_support::RenderWithMutool(doc.Path, 1, 72);
    EXPECT_EQ(page.Pixel(c.InsideX, c.InsideY), 0x0000FFu);
    // Tiles cover the whole page; the other three placements leave the point 300,100 white.
    if (c.Type != TkvBackgroundDisplayType::dtTile) {
      EXPECT_EQ(page.Pixel(300, 100), 0xFFFFFFu);
    }
  }
}

// Page 1 gets two requests. Rendered one by one it keeps the first, the 8 x 6 picture, and shares
// its object with page 2; rendered at the end it has the 5 x 5 picture of the second request.
TEST(ThumbnailTest, RequestsPerPageAndSharedObjects) {
  TempDir dir;
  const TBitmap small = Gradient(8, 6);
  const TBitmap other = Gradient(5, 5);
  for (bool eachPage : {true, false}) {
    SCOPED_TRACE(eachPage ? "pages rendered one by one" : "pages rendered at the end");
    const Document doc = WritePdf(
        dir, "thumbs",
        [&](ImagePdfEngine& e) {
          e.PicturePage(100, 100);
          e.Preferences().SetProcessAfterEachPage(eachPage);
        },
        [&](ImagePdfEngine& e) {
          const int index = e.AddImageAsResource(small);
          e.AddThumbnailImage(index, 1);
          e.AddThumbnailImage(other, 1);  // kept only when pages wait for the end
          e.NewPage();
          e.AddThumbnailImage(index, 2);  // the same picture: shares page 1's object if equal
          e.NewPage();
        });
    std::smatch m;
    std::vector<std::string> thumbs;
    std::string rest = doc.Bytes;
    const std::regex thumb("/Thumb ([0-9]+) 0 R");
    // The match points into rest, so the number is copied out before rest is cut down to the text
    // behind it.
    while (std::regex_search(rest, m, thumb)) {
      thumbs.push_back(m[1]);
      rest = m.suffix();
    }
    // Stops the test here, since the checks below index both entries.
    ASSERT_EQ(thumbs.size(), 2u);  // page 3 asked for none
    if (eachPage) {
      EXPECT_EQ(thumbs[0], thumbs[1]);
      EXPECT_EQ(Count(doc.Bytes, "/Width 8/Height 6/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length"), 1);
    } else {
      EXPECT_NE(thumbs[0], thumbs[1]);
      EXPECT_EQ(Count(doc.Bytes, "/Width 5/Height 5/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length"), 1);
      EXPECT_EQ(Count(doc.Bytes, "/Width 8/Height 6/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length"), 1);
    }
    const auto check = testing_support::RunProgram({"qpdf", "--show-object=" + thumbs[0], doc.Path});
    EXPECT_THAT(check.Output, ::testing::HasSubstr("/Filter /FlateDecode"));
  }
}

}  // namespace

}  // namespace seitenwerk
