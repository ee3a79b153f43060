// Metafile pens in page content: their own dash lengths, end caps and joins.

#include <gtest/gtest.h>

#include "platform/metafile/GdiConstants.h"
#include "tests/pdf/graphics_page.h"

namespace seitenwerk {

using graphics_test::WriteMetafilePage;

TEST(MetafilePensPdf, UserStyleDashesCapsAndJoinsReachThePage) {
  testing_support::TempDir dir;
  const std::string path = dir.File("dashes.pdf");
  const std::uint32_t dashes[] = {16, 8};
  const std::string content = WriteMetafilePage(
      [&](TEmfWriter& w) {
        // The colour is a COLORREF with red in its lowest byte, so 0x000000FF must reach the page
        // as "1.0000 0.0000 0.0000 RG". The width of 4 pixels becomes 3 points at 96 pixels per
        // inch.
        w.Value(EMR_SELECTOBJECT, w.ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL | PS_USERSTYLE, 4, 0,
                                                 0x000000FF, 0, dashes));
        w.Point(EMR_MOVETOEX, {4, 20});
        w.Point(EMR_LINETO, {96, 20});
      },
      path);
  // 16 and 8 pixels are 12 and 6 points.
  EXPECT_NE(content.find("[12.0000 6.0000]0 d 2 j 0 J 3.0000 w 1.0000 0.0000 0.0000 RG"), std::string::npos) << content;

  const auto page = testing_support::RenderWithMutool(path, 1, 96);
  // Dashes from x = 4 to 20, 28 to 44, …; gaps from 20 to 28, 44 to 52, ….
  for (const int x : {8, 16, 32, 40}) EXPECT_EQ(page.Pixel(x, 20), 0xFF0000u) << x;
  // The probes lie inside the gaps, away from the dash ends, so anti-aliased edges cannot upset
  // the exact comparison with white.
  for (const int x : {23, 25, 47, 49}) EXPECT_EQ(page.Pixel(x, 20), 0xFFFFFFu) << x;
}

TEST(MetafilePensPdf, WidePensOfTheBasicRecordAreRound) {
  testing_support::TempDir dir;
  const std::string content = WriteMetafilePage(
      [](TEmfWriter& w) {
        // A width of 3 pixels gives the 2.2500 points expected below; the polyline's corner at
        // (50, 20) gives the join something to act on.
        w.Value(EMR_SELECTOBJECT, w.CreatePen(PS_DASH, 3, 0));
        const TPoint points[] = {{4, 20}, {50, 20}, {50, 4}};
        w.Poly(EMR_POLYLINE, points);
      },
      dir.File("round.pdf"));
  // The match is textual, so operator order and number format count as well as the values.
  EXPECT_NE(content.find("[16 8]0 d 1 j 1 J 2.2500 w"), std::string::npos) << content;
}

}  // namespace seitenwerk
