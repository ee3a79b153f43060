// Text records become text items: alignment sets, logical fonts under the map modes, decoded
// strings, anchors, update-mode positions, opaque backgrounds and clips.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/pictures/Metafile.h"
#include "platform/text/FontSystem.h"
#include "platform/text/TextMeasurement.h"
#include "platform/text/TextShaping.h"
#include "tests/metafile/ProcessorHarness.h"
#include "tests/metafile/Records.h"

namespace seitenwerk {

using namespace metafile_test;
using namespace metafile_test::rec;
using TA = TkvEMFAlignments;

namespace {

// Fixed metrics: 10 pixels a character, 20 high, so that positions do not hang on the faces.
class FixedMetrics {
public:
  // The measurer is set outside any one harness, so this object must outlive the playing that
  // relies on it. The destructor puts an empty measurer back, not the one found before, so two of
  // these must not overlap.
  FixedMetrics() {
    SetTextMeasurer([](const WideString& text, const TFont&) {
      return TTextSize{static_cast<int>(text.size()) * 10, 20};
    });
  }
  ~FixedMetrics() { SetTextMeasurer({}); }
};

std::vector<TkvTextItem*> TextItems(ProcessorHarness& h) {
  std::vector<TkvTextItem*> texts;
  for (TkvDocumentItem* item : h.Items())
    if (auto* text = dynamic_cast<TkvTextItem*>(item)) texts.push_back(text);
  return texts;
}

}  // namespace

// The groups share bits: centre is 6 and holds right's 2, baseline is 24 and holds bottom's 8.
// Mode 31 is 1 + 6 + 24, so a reader that tested single bits would find right and bottom in it.
TEST(MetafileText, SetTextAlignBuildsOneMemberOfEachGroup) {
  struct Case {
    std::uint32_t mode;
    TkvEMFAlignment expected;
  };
  const std::vector<Case> cases = {
      {0, {TA::TA_NOUPDATECP, TA::TA_LEFT, TA::TA_TOP}},
      {31, {TA::TA_UPDATECP, TA::TA_CENTER, TA::TA_BASELINE}},
      {TA_BOTTOM | TA_RIGHT, {TA::TA_NOUPDATECP, TA::TA_RIGHT, TA::TA_BOTTOM}},
      {TA_RTLREADING | TA_CENTER, {TA::TA_NOUPDATECP, TA::TA_CENTER, TA::TA_TOP, TA::TA_RTLREADING}},
  };
  for (const Case& c : cases) {
    ProcessorHarness h;
    h.Feed({Simple(EMR_SETTEXTALIGN, c.mode)});
    EXPECT_EQ(h.Processor().TextAlignment(), c.expected) << "mode " << c.mode;
  }
}

TEST(MetafileText, FontsTakeTheirSizeWeightAndEscapement) {
  struct Case {
    const char* name;
    std::vector<TEmfRecordBuilder> before;
    TEmfRecordBuilder font;
    int size;    // 0: not checked
    int height;  // 0: not checked
    bool bold;
    int rotation;  // the text item's angle in degrees
  };
  std::vector<Case> cases;
  // 16 pixels at 96 to the inch are 16 * 72 / 96 = 12 points.
  cases.push_back({"no map mode: points at the screen's resolution", {}, Font(1, -16), 12, 0, false, 0});
  cases.push_back({"MM_TEXT: the height in pixels", {SetMapMode(1)}, Font(1, -16), 0, -16, false, 0});
  cases.push_back({"MM_TEXT under a scale", {SetMapMode(1), SetWorldTransform({1, 0, 0, 2, 0, 0})}, Font(1, -16), 0,
                   -32, false, 0});
  // 254 tenths of a millimetre are one inch, hence 96 pixels. The sign stays negative, which marks
  // a character height and not a cell height.
  cases.push_back({"MM_LOMETRIC: tenths of a millimetre become pixels", {SetMapMode(2)}, Font(1, -254), 0, -96,
                   false, 0});
  cases.push_back({"anisotropic: the extents scale the height",
                   {SetMapMode(8), SetWindowExt(200, 200), SetViewportExt(100, 100)}, Font(1, -32), 0, -16, false, 0});
  // 16000 pixels would be 12000 points; past the limit of 100 this is divided by 100 and gives
  // 120.
  cases.push_back({"anisotropic with a window extent: a size above 100 points is hundredths",
                   {SetMapMode(8), SetWindowExt(100, 100), SetViewportExt(100, 100)}, Font(1, -16000), 120, 0, false,
                   0});
  // 160 pixels are 120 points, above the limit too, but the later MM_TEXT keeps the window extent
  // from counting, so nothing is divided.
  cases.push_back({"MM_TEXT ignores the window extent and keeps a large size",
                   {SetMapMode(8), SetWindowExt(100, 100), SetMapMode(1)}, Font(1, -160), 120, -160, false, 0});
  // Bold is the exact weight 700, not a threshold: 600 and 800 both stay regular.
  cases.push_back({"weight 600 is not bold", {}, Font(1, -16, 600), 12, 0, false, 0});
  cases.push_back({"weight 700 is bold", {}, Font(1, -16, 700), 12, 0, true, 0});
  cases.push_back({"weight 800 is not bold", {}, Font(1, -16, 800), 12, 0, false, 0});
  cases.push_back({"escapement 900 turns the text a quarter", {}, Font(1, -16, 400, 900), 12, 0, false, 90});
  // Escapement is in tenths of a degree: 270.5 lies halfway and goes to the even 270, not to 271.
  cases.push_back({"escapement 2705 rounds to even", {}, Font(1, -16, 400, 2705), 12, 0, false, 270});
  // One mirrored axis reverses the sense of rotation: 360 - 270 = 90. The height stays at -16
  // because the sign of the factor does not enter it.
  cases.push_back({"y growing upwards turns the escapement the other way",
                   {SetMapMode(8), SetWindowExt(100, -100), SetViewportExt(100, 100)}, Font(1, -16, 400, 2700), 0,
                   -16, false, 90});
  cases.push_back({"so does MM_LOMETRIC", {SetMapMode(2)}, Font(1, -254, 400, 900), 0, -96, false, 270});
  cases.push_back({"two mirrors turn it back",
                   {SetMapMode(8), SetWindowExt(-100, -100), SetViewportExt(100, 100)}, Font(1, -16, 400, 300), 0,
                   -16, false, 30});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    std::vector<TEmfRecordBuilder> records = std::move(c.before);
    records.push_back(std::move(c.font));
    records.push_back(SelectObject(1));
    records.push_back(TextOut({0, 0}, u"x"));
    h.Feed(records);
    const TkvFont& font = h.Processor().CurrentFont();
    if (c.size != 0) {
      EXPECT_EQ(font.Size(), c.size);
    }
    if (c.height != 0) {
      EXPECT_EQ(font.Height(), c.height);
    }
    EXPECT_EQ(font.Style().Contains(TFontStyle::fsBold), c.bold);
    EXPECT_EQ(font.Name(), u"Liberation Sans");
    const auto texts = TextItems(h);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->RotationAngle(), c.rotation);
    EXPECT_EQ(texts[0]->Font().Size(), font.Size());
  }
}

TEST(MetafileText, StringsAreDecodedAsTheSelectedFontReadsThem) {
  // For a symbol-only family the decoding could take another path, and the rows for a normal font
  // would prove nothing.
  ASSERT_FALSE(IsSymbolOnlyFamily(u"Liberation Sans"));
  struct Case {
    const char* name;
    std::vector<TEmfRecordBuilder> font;
    TEmfRecordBuilder text;
    std::u16string expected;
    bool wide;
  };
  std::vector<Case> cases;
  cases.push_back({"a normal font: U+2019 becomes an apostrophe", {Font(1, -16), SelectObject(1)},
                   TextOut({0, 0}, u"A\u2019s"), u"A's", false});
  cases.push_back({"a normal font keeps units above 255", {Font(1, -16), SelectObject(1)},
                   TextOut({0, 0}, u"\u0416\u0436"), u"\u0416\u0436", true});
  // With no font selected the high byte is thrown away: 0xF041 leaves 0x41, an A, and 0xF062
  // leaves 0x62, a b.
  cases.push_back({"no table font selected yet: the low byte", {}, TextOut({0, 0}, u"\uF041\uF062"), u"Ab", false});
  // The length 3 has to be given, or the string would end at the embedded zero and nothing would
  // be left to drop.
  cases.push_back({"units that decode to 0 are dropped", {Font(1, -16), SelectObject(1)},
                   TextOut({0, 0}, std::u16string(u"a\0b", 3)), u"ab", false});
  // The final false writes bytes instead of 16-bit units. In code page 1252 0x80 is the euro sign;
  // the item is not marked wide although that sign lies above 255.
  cases.push_back({"ANSI text in the ANSI code page", {}, TextOut({0, 0}, u"\x80\xE9", {}, 0, {0, 0, -1, -1}, false),
                   u"\u20AC\u00E9", false});
  cases.push_back({"a string claimed longer than the record keeps what it holds", {Font(1, -16), SelectObject(1)},
                   TextOut({0, 0}, u"abc", {}, 0, {0, 0, -1, -1}, true, 1000), u"abc", false});
  // The Symbol face is not installed: its codes are written as the characters they stand for.
  TFont symbol;
  symbol.SetName(u"Symbol");
  // On a system where Symbol resolves to itself the test stops here, as the rows below expect the
  // codes to be replaced.
  ASSERT_NE(ResolveFontFace(symbol).FamilyName, u"Symbol");
  // The font's last argument, 2, is the symbol character set. The low bytes 0x63, 0x3D and 0xB9
  // are read in the Symbol encoding and give chi, the equals sign and not-equal.
  cases.push_back({"Symbol codes in the private-use page", {Font(1, -16, 400, 0, u"Symbol", 2), SelectObject(1)},
                   TextOut({0, 0}, u"\uF063\uF03D\uF0B9"), u"\u03C7=\u2260", true});
  // 0xA5 is infinity in the Symbol encoding; the ANSI code page would have made it a yen sign.
  cases.push_back({"Symbol codes as ANSI bytes, not in the ANSI code page",
                   {Font(1, -16, 400, 0, u"Symbol", 2), SelectObject(1)},
                   TextOut({0, 0}, u"a\xA5", {}, 0, {0, 0, -1, -1}, false), u"\u03B1\u221E", true});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    std::vector<TEmfRecordBuilder> records = std::move(c.font);
    records.push_back(std::move(c.text));
    h.Feed(records);
    const auto texts = TextItems(h);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(texts[0]->Lines().Count(), 1);
    EXPECT_EQ(texts[0]->Lines().Strings(0), c.expected);
    EXPECT_EQ(texts[0]->IsWideString(), c.wide);
    EXPECT_TRUE(texts[0]->IsFromMetafile());
  }
}

TEST(MetafileText, TheAnchorMovesToTheTopLeftOfTheText) {
  const FixedMetrics metrics;
  struct Case {
    const char* name;
    std::uint32_t align;
    int escapement;
    std::vector<std::int32_t> dx;
    TkvPoint anchor;  // for the reference point (100, 100)
  };
  // A 16-pixel font; the fixed measure makes every text 20 high. The baseline lies the face's
  // ascent below the top, as the page draws it.
  TFont font;
  font.SetName(u"Liberation Sans");
  font.SetHeight(-16);
  // The ascent comes from the face's metrics, not from the fixed measure. The bounds below keep it
  // apart from the em of 16 and the text height of 20, so a mix-up of the three would show.
  const double a = GetTextMetrics(font).tmAscent;
  ASSERT_GT(a, 10);
  ASSERT_LT(a, 16);
  // Alignment shifts along the text's own axes. Advances of 30 move a right-aligned start from 100
  // to 70; after a quarter turn the text runs up the page, so it starts 30 lower, at y = 130, and
  // the ascent is taken from x. Zero advances add up to 0, which leaves x at 100; the measured
  // width is not used in their place.
  const std::vector<Case> cases = {
      {"top left stays", 0, 0, {10, 10, 10}, {100, 100}},
      {"baseline moves up by the ascent", TA_BASELINE, 0, {10, 10, 10}, {100, 100 - a}},
      {"bottom moves up by the text's height", TA_BOTTOM, 0, {10, 10, 10}, {100, 80}},
      {"right moves left by the advances", TA_RIGHT, 0, {10, 10, 10}, {70, 100}},
      {"centre moves left by half of them", TA_CENTER, 0, {10, 10, 10}, {85, 100}},
      {"baseline right", TA_BASELINE | TA_RIGHT, 0, {10, 10, 10}, {70, 100 - a}},
      {"right, turned a quarter: the advances run upward", TA_RIGHT, 900, {10, 10, 10}, {100, 130}},
      {"baseline, turned a quarter: the ascent lies to the left", TA_BASELINE, 900, {10, 10, 10}, {100 - a, 100}},
      {"centre without advances is the left row", TA_CENTER | TA_BASELINE, 0, {0, 0, 0}, {100, 100 - a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorHarness h;
    h.Feed({Font(1, -16, 400, c.escapement), SelectObject(1), Simple(EMR_SETTEXTALIGN, c.align),
            TextOut({100, 100}, u"abc", c.dx)});
    const auto texts = TextItems(h);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts[0]->X(), c.anchor.X, 1e-6);
    EXPECT_NEAR(texts[0]->Y(), c.anchor.Y, 1e-6);
    EXPECT_EQ(texts[0]->FCharSpaceArray, (std::vector<double>(c.dx.begin(), c.dx.end())));
  }
}

TEST(MetafileText, ALargeFontThatFitsThePictureKeepsItsSize) {
  // A banner 2000 pixels high whose window and viewport are alike: letters 800 pixels high are
  // what it draws, not hundredths of a point.
  ProcessorHarness h;
  // 52916 hundredths of a millimetre are 2000 pixels at 96 to the inch.
  h.SetFrame(Rect(0, 0, 52916, 52916));
  TMetafile picture;
  picture.LoadFromEmfData(h.File({SetMapMode(8), SetWindowExt(2000, 2000), SetViewportExt(2000, 2000),
                                  Font(1, -800), SelectObject(1), TextOut({0, 0}, u"a")}));
  ASSERT_GE(picture.Height(), 1000);
  h.NewProcessor().Execute(picture, 0, 0);
  const auto texts = TextItems(h);
  ASSERT_EQ(texts.size(), 1u);
  // 800 pixels are 600 points; the division by 100 for sizes above 100 would have left 6.
  EXPECT_EQ(texts[0]->Font().Size(), 600);
}

TEST(MetafileText, ABaselineOfACellHeightFontLiesItsAscentBelowTheTop) {
  // A positive height is the cell height: the size is negative and no em to drop by.
  ProcessorHarness h;
  h.Feed({Font(1, 40), SelectObject(1), Simple(EMR_SETTEXTALIGN, TA_BASELINE), TextOut({100, 100}, u"abc")});
  const auto texts = TextItems(h);
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_LT(texts[0]->Font().Size(), 0);
  const int ascent = GetTextMetrics(texts[0]->Font()).tmAscent;
  ASSERT_GT(ascent, 20);
  EXPECT_DOUBLE_EQ(texts[0]->Y(), 100 - ascent);
  EXPECT_DOUBLE_EQ(texts[0]->X(), 100);
}

TEST(MetafileText, AdvancesFollowTheMappingAndTheStartOffset) {
  ProcessorHarness h;
  // The extents halve: 40 becomes 20 and, with the start offset, 1020. Advances are distances, so
  // they are halved to 10 and 15 but take no offset.
  h.NewProcessor(1000, 2000);
  h.Play({SetMapMode(8), SetWindowExt(200, 200), SetViewportExt(100, 100), Font(1, -32), SelectObject(1),
          TextOut({40, 60}, u"ab", {20, 30})});
  const auto texts = TextItems(h);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_DOUBLE_EQ(texts[0]->X(), 1020);
  EXPECT_DOUBLE_EQ(texts[0]->Y(), 2030);
  EXPECT_EQ(texts[0]->FCharSpaceArray, (std::vector<double>{10, 15}));
}

TEST(MetafileText, PairedAdvancesKeepTheirHorizontalHalf) {
  ProcessorHarness h;
  // With ETO_PDY the array holds pairs of x and y: (7, 3) and (9, 4). The alignment must add up 7
  // + 9 = 16 and leave out the y halves, so the text starts at 100 - 16 = 84.
  h.Feed({Simple(EMR_SETTEXTALIGN, TA_RIGHT), TextOut({100, 0}, u"ab", {7, 3, 9, 4}, ETO_PDY)});
  const auto texts = TextItems(h);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->FCharSpaceArray, (std::vector<double>{7, 9}));
  EXPECT_DOUBLE_EQ(texts[0]->X(), 84);
}

TEST(MetafileText, ADroppedCharacterLeavesItsAdvanceToTheOneBefore) {
  ProcessorHarness h;
  // The advance 6 of the dropped zero goes to the a, 5 + 6 = 11; without it the b would stand 6
  // pixels too far left.
  h.Feed({Font(1, -16), SelectObject(1), TextOut({0, 0}, std::u16string(u"a\0b", 3), {5, 6, 7})});
  const auto texts = TextItems(h);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Lines().Strings(0), u"ab");
  EXPECT_EQ(texts[0]->FCharSpaceArray, (std::vector<double>{11, 7}));
}

// Glyph-index text is read back through the face that draws the font. A substitute face shares
// only the ASCII block of the standard glyph order with the face it stands for (Liberation Sans
// puts Latin-1 where Arial has its accented letters), and a face drawn with the default shares
// nothing that can be told.
TEST(MetafileText, GlyphIndicesAreReadBackAsTheirCharacters) {
  struct Case {
    const char16_t* face;
    const char16_t* line;
    std::vector<double> spacing;
  };
  // Under Arial the é falls outside the shared block: it is dropped, and its 6 joins the 5 of the
  // H. The unknown face yields an empty line and no advances, but still a text item.
  const Case cases[] = {
      {u"Liberation Sans", u"Hé!", {5, 6, 7}},
      {u"Arial", u"H!", {11, 7}},
      {u"No Such Face Anywhere", u"", {}},
  };
  // The glyphs Liberation Sans draws the text with, the face Arial is drawn with too.
  TFont liberation;
  liberation.SetName(u"Liberation Sans");
  std::u16string glyphs;
  for (const TShapedGlyph& g : ShapeText(u"Hé!", {}, liberation).Glyphs) glyphs.push_back(g.Id);
  // The advances 5, 6 and 7 need one glyph per character; a ligature or a split accent would spoil
  // the rows.
  ASSERT_EQ(glyphs.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.face));
    ProcessorHarness h;
    h.Feed({Font(1, -16, 400, 0, c.face), SelectObject(1), TextOut({0, 0}, glyphs, {5, 6, 7}, ETO_GLYPH_INDEX)});
    const auto texts = TextItems(h);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Lines().Strings(0), c.line);
    EXPECT_EQ(texts[0]->FCharSpaceArray, c.spacing);
  }
}

TEST(MetafileText, UpdateModeContinuesAfterTheMeasuredText) {
  const FixedMetrics metrics;
  ProcessorHarness h;
  h.NewProcessor(5, 7);
  // In update mode the records' own (0, 0) is ignored. The first text starts at 100 + 5, and its
  // three characters of 10 pixels put the second at 135. No advances are given, so the measurer
  // decides.
  h.Play({Font(1, -16), SelectObject(1), Simple(EMR_SETTEXTALIGN, TA_UPDATECP), MoveTo(100, 50),
          TextOut({0, 0}, u"abc"), TextOut({0, 0}, u"de"), MoveTo(10, 20), TextOut({0, 0}, u"f")});
  const auto texts = TextItems(h);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_DOUBLE_EQ(texts[0]->X(), 105);
  EXPECT_DOUBLE_EQ(texts[1]->X(), 135);
  EXPECT_DOUBLE_EQ(texts[0]->Y(), 57);
  EXPECT_DOUBLE_EQ(texts[1]->Y(), 57);
  // A move starts over at the new position.
  EXPECT_DOUBLE_EQ(texts[2]->X(), 15);
  EXPECT_DOUBLE_EQ(texts[2]->Y(), 27);
}

TEST(MetafileText, OpaqueRectanglesAreFillsAndClippedTextKeepsItsRectangle) {
  ProcessorHarness h;
  h.NewProcessor(10, 20);
  // Of the four text records the second, with its inverted rectangle, yields no item, and the last
  // yields two: the fill comes before the text, or it would cover it. With the first fill and the
  // line that makes four items.
  h.Play({Simple(EMR_SETBKCOLOR, 0x0000FF), Simple(EMR_SETTEXTCOLOR, 0x00FF00),
          TextOut({0, 0}, u"", {}, ETO_OPAQUE, {1, 2, 30, 40}),       // a fill without characters
          TextOut({0, 0}, u"", {}, ETO_OPAQUE, {0, 0, -1, -1}),       // no rectangle
          TextOut({0, 0}, u"", {}, ETO_OPAQUE, {5, 5, 5, 9}),         // a line in the brush's colour
          SelectObject(Stock(NULL_BRUSH)), TextOut({3, 4}, u"x", {}, ETO_OPAQUE | ETO_CLIPPED, {1, 2, 30, 40})});
  const TList<TkvDocumentItem> items = h.Items();
  ASSERT_EQ(items.size(), 4u);
  auto* fill = dynamic_cast<TkvShapeItem*>(items[0]);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->ShapeType(), TkvShapeType::stRectangle);
  EXPECT_EQ(fill->GetPoints(), (TkvPoints{{11, 22}, {40, 60}}));
  EXPECT_EQ(fill->Brush()->Color(), static_cast<TColor>(0x0000FF));
  EXPECT_EQ(fill->Pen().Style(), TPenStyle::psClear);
  auto* line = dynamic_cast<TkvShapeItem*>(items[1]);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->ShapeType(), TkvShapeType::stLine);
  // A rectangle without width is drawn in the brush's colour, still the initial white here, and
  // not in the background colour that fills the others.
  EXPECT_EQ(line->Pen().Color(), clWhite);
  // Under a null brush the box is still filled with the background colour.
  auto* nullBrushFill = dynamic_cast<TkvShapeItem*>(items[2]);
  ASSERT_TRUE(nullBrushFill);
  EXPECT_EQ(nullBrushFill->Brush()->Style(), TBrushStyle::bsSolid);
  EXPECT_EQ(nullBrushFill->Brush()->Color(), static_cast<TColor>(0x0000FF));
  auto* text = dynamic_cast<TkvTextItem*>(items[3]);
  ASSERT_TRUE(text);
  // The clip travels on the text item, so no separate clip item shows up in the count above.
  EXPECT_TRUE(text->IsClipRect());
  EXPECT_EQ(text->ClipRect(), (TkvRect{11, 22, 40, 60}));
  EXPECT_EQ(text->Font().Color(), static_cast<TColor>(0x00FF00));
  EXPECT_EQ(text->Brush().Color(), static_cast<TColor>(0x0000FF));
}

TEST(MetafileText, TextIsSkippedWhenTheEngineDrawsNoText) {
  ProcessorHarness h;
  h.Engine().SetItemsToRender({TkvItemsToRenderKind::irShape});
  h.Feed({Font(1, -16), SelectObject(1), TextOut({0, 0}, u"abc", {}, ETO_OPAQUE, {0, 0, 10, 10})});
  EXPECT_TRUE(TextItems(h).empty());
  // Even the font record is passed over, so no object is created for later text.
  EXPECT_TRUE(h.Processor().ObjectTable().empty());
}

}  // namespace seitenwerk
