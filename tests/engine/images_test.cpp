/*
 * Follows pictures from the drawing calls to the back end: which item and picture resource a call
 * creates, where the item lies, and which pixels the prepared bitmap holds. ImageEngine stands in
 * for the back end; its render overrides store copies of what they receive, and the tests inspect
 * these after the document has ended. Settings are therefore made first, then BeginDoc, the
 * drawing calls and EndDoc, and only then are the recorded items read. Gradient pictures carry
 * their coordinates in their colours, so that cropping, centring and scaling can be checked at
 * single pixels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Screen.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/EmfReader.h"
#include "platform/pictures/Metafile.h"
#include "platform/pictures/MetafileCanvas.h"
#include "tests/engine/RecordingEngine.h"

namespace seitenwerk {

// Readable rectangles in failure messages.
inline void PrintTo(const TkvRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

using engine_test::RecordingEngine;

// Keeps a copy of every image item handed to the back end, and exposes the image services.
class ImageEngine : public RecordingEngine {
public:
  // Works in pixels on an 800 × 600 page, so that coordinates in the tests can be compared without
  // conversion unless a test changes the unit or the resolution.
  ImageEngine() {
    SetMeasurementUnit(TkvUnitType::muPixels);
    Page().SetPaperSize(TkvPaperSize::Custom);
    Page().SetWidth(800);
    Page().SetHeight(600);
    ImageSettings().SetOutputImageFormat(TkvOutputImageFormat::ifBMP);
  }

  // A rendered item together with the bitmap prepared for it. Prepared is null when the item's
  // picture had already been freed. The unique_ptr makes the struct movable but not copyable.
  struct Rendered {
    TkvImageItem Item;
    std::unique_ptr<TBitmap> Prepared;
  };
  // Filled in render order while pages are processed, so with default preferences it stays empty
  // until EndDoc.
  std::vector<Rendered> images;
  std::vector<std::string> metafiles;

  using TkvCustomDocumentEngine::PrepareImageBitmap;

  // The only item of the page, rendered.
  const TkvImageItem& Only() {
    // EXPECT_EQ reports a wrong count but does not stop the test; at(0) then throws on an empty
    // list instead of reading past its end.
    EXPECT_EQ(images.size(), 1u);
    return images.at(0).Item;
  }

protected:
  // Copies the item property by property. A property that is not copied here would show its
  // default value in a test, so extend the list before checking a new one. The bitmap is prepared
  // during this call because the picture resource may be freed together with the page.
  void RenderImageItem(TkvImageItem& item) override {
    Rendered r;
    r.Item.SetX(item.X());
    r.Item.SetY(item.Y());
    r.Item.SetWidth(item.Width());
    r.Item.SetHeight(item.Height());
    r.Item.SetIndexNo(item.IndexNo());
    r.Item.SetSettings(item.Settings());
    r.Item.SetDisplayRect(item.DisplayRect());
    r.Item.SetBrush(item.Brush());
    r.Item.SetPen(item.Pen());
    r.Item.SetFrame(item.Frame());
    r.Prepared = PrepareImageBitmap(item);
    images.push_back(std::move(r));
  }
  // Records a metafile as "x,y count", where count is its number of rectangle records. An empty
  // metafile is not parsed and counts 0. std::to_string writes six decimals, hence "96.000000" in
  // the expectations.
  void ProcessMetafile(TMetafile& metafile, double x, double y) override {
    int rectangles = 0;
    if (!metafile.Empty())
      TEmfReader(metafile.EmfData()).Enumerate([&](const TEmfRecord& r) { rectangles += r.Type() == EMR_RECTANGLE; });
    metafiles.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(rectangles));
  }
};

// Each pixel's colour tells where it came from: red = x, green = y.
TBitmap Gradient(int width, int height) {
  TBitmap b(width, height);
  // Red and green hold 0 to 255, so coordinates stay distinguishable up to 256 pixels a side; the
  // largest picture here has 200. The constant blue of 7 separates picture pixels from a brush
  // with another blue value.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, RGB(x, y, 7));
  return b;
}

TkvRect Box(double l, double t, double r, double b) { return TkvRect{l, t, r, b}; }

// The input resolution scales to the 96 dpi of the screen, separately for each axis. At 192 × 48
// dpi, x becomes 10 · 96 / 192 = 5 and the width 100 · 96 / 192 = 50, so the right edge is 55; y
// becomes 10 · 96 / 48 = 20 and the height 50 · 2 = 100, so the bottom edge is 120. With inches,
// the position 1 becomes 96, but the picture still measures 100 × 50 pixels.
TEST(ImageOperationsTest, DrawImageAtAPointTakesThePictureSizeAtTheInputResolution) {
  const struct {
    const char* Name;
    TkvUnitType Unit;
    int XRes, YRes;
    double X, Y;
    TkvRect Expected;
  } cases[] = {
      {"pixels at screen resolution", TkvUnitType::muPixels, 96, 96, 0, 0, Box(0, 0, 100, 50)},
      {"pixels at twice the resolution", TkvUnitType::muPixels, 192, 48, 10, 10, Box(5, 20, 55, 120)},
      {"inches: position scaled, size from the input resolution", TkvUnitType::muInches, 96, 96, 1, 0.5,
       Box(96, 48, 196, 98)},
  };
  // The expected rectangles are worked out for 96 pixels per inch; with another value, going on
  // would only produce misleading failures.
  ASSERT_EQ(ScreenPixelsPerInch(), 96);
  const TBitmap picture = Gradient(100, 50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ImageEngine engine;
    engine.SetInputXRes(c.XRes);
    engine.SetInputYRes(c.YRes);
    engine.BeginDoc();
    // Page 1 already exists with its size in pixels, so the new unit applies to the drawing
    // position and not to that page's size.
    engine.SetMeasurementUnit(c.Unit);
    engine.DrawImage(c.X, c.Y, picture);
    engine.EndDoc();
    const TkvImageItem& item = engine.Only();
    EXPECT_EQ(TkvRect({item.X(), item.Y(), item.X() + item.Width(), item.Y() + item.Height()}), c.Expected);
    EXPECT_EQ(item.DisplayRect(), c.Expected);
    EXPECT_EQ(item.IndexNo(), 0);
  }
}

// Draws into the same 100 × 100 rectangle with different settings. Keeping the aspect takes the
// smaller of the two factors: 200 × 100 shrinks by 0.5 to 100 × 50, and a stretched 50 × 20 grows
// by 2 to 100 × 40. Centring halves the space left over, as in (100 − 51) / 2 = 24.5. Auto size
// ignores the rectangle's size and uses the source resolution: 200 pixels at 192 dpi give 200 · 96
// / 192 = 100.
TEST(ImageOperationsTest, ImageSettingsSizeAndPlaceTheItemInItsRectangle) {
  struct Case {
    const char* Name;
    int GraphicWidth, GraphicHeight;
    // A plain function pointer is enough because the lambdas in the table capture nothing; a
    // lambda with captures would not convert to it.
    void (*Configure)(TkvImageSettings&);
    double X, Y, Width, Height;
  };
  const Case cases[] = {
      {"wide picture, aspect kept", 200, 100, [](TkvImageSettings& s) { s.SetKeepAspectRatio(true); }, 0, 0, 100,
       50},
      {"wide picture, aspect kept and centred", 200, 100,
       [](TkvImageSettings& s) { s.SetKeepAspectRatio(true); s.SetCenter(true); }, 0, 25, 100, 50},
      {"tall picture, aspect kept and centred", 100, 200,
       [](TkvImageSettings& s) { s.SetKeepAspectRatio(true); s.SetCenter(true); }, 25, 0, 50, 100},
      {"larger picture, no fitting: the rectangle (cropped later)", 200, 100, [](TkvImageSettings&) {}, 0, 0, 100,
       100},
      {"smaller picture: its natural size", 50, 20, [](TkvImageSettings&) {}, 0, 0, 50, 20},
      {"smaller picture, aspect kept: not enlarged", 50, 20, [](TkvImageSettings& s) { s.SetKeepAspectRatio(true); },
       0, 0, 50, 20},
      {"smaller picture centred, odd remainder unrounded", 51, 21, [](TkvImageSettings& s) { s.SetCenter(true); },
       24.5, 39.5, 51, 21},
      {"stretched", 50, 20, [](TkvImageSettings& s) { s.SetStretch(true); }, 0, 0, 100, 100},
      {"stretched with aspect: enlarged to fit", 50, 20,
       [](TkvImageSettings& s) { s.SetStretch(true); s.SetKeepAspectRatio(true); }, 0, 0, 100, 40},
      {"auto size, pixels as native units", 200, 100,
       [](TkvImageSettings& s) { s.SetAutoSize(true); s.SetSourceDPI(-1); }, 0, 0, 200, 100},
      {"auto size at 192 dpi", 200, 100, [](TkvImageSettings& s) { s.SetAutoSize(true); s.SetSourceDPI(192); }, 0,
       0, 100, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ImageEngine engine;
    c.Configure(engine.ImageSettings());
    engine.BeginDoc();
    engine.DrawImage(Box(0, 0, 100, 100), Gradient(c.GraphicWidth, c.GraphicHeight));
    engine.EndDoc();
    const TkvImageItem& item = engine.Only();
    EXPECT_DOUBLE_EQ(item.X(), c.X);
    EXPECT_DOUBLE_EQ(item.Y(), c.Y);
    EXPECT_DOUBLE_EQ(item.Width(), c.Width);
    EXPECT_DOUBLE_EQ(item.Height(), c.Height);
    // With auto size the picture determines the item's size, so the drawn rectangle is no longer
    // the expected display rectangle.
    if (!item.Settings().AutoSize()) {
      EXPECT_EQ(item.DisplayRect(), Box(0, 0, 100, 100));
    }
  }
}

// Normalising turns the rectangle into (10, 0, 60, 40); the margins 30 and 20 then move it to (40,
// 20, 90, 60). Pen, frame and brush are read from the item, not from the engine.
TEST(ImageOperationsTest, ItemsCarryTheBandOffsetAndCopiesOfFrameAndPen) {
  ImageEngine engine;
  engine.SetReferencePoint(TkvReferencePoint::rpMargin);
  engine.Page().SetLeftMargin(30);
  engine.Page().SetTopMargin(20);
  engine.ImageSettings().SetIsFrame(true);
  engine.Pen().SetWidth(3);
  engine.Frame().SetIsTop(false);
  engine.Brush().SetColor(clRed);
  engine.BeginDoc();
  // A rectangle given right-to-left and bottom-to-top is normalised.
  engine.DrawImage(Box(60, 40, 10, 0), Gradient(20, 10));
  engine.Pen().SetWidth(9);  // later changes do not reach the item
  engine.EndDoc();
  const TkvImageItem& item = engine.Only();
  EXPECT_EQ(item.DisplayRect(), Box(40, 20, 90, 60));
  EXPECT_DOUBLE_EQ(item.X(), 40);
  EXPECT_DOUBLE_EQ(item.Y(), 20);
  EXPECT_EQ(item.Pen().Width(), 3);
  EXPECT_FALSE(item.Frame().IsTop());
  EXPECT_EQ(item.Brush().Color(), clRed);
}

// A call that cannot draw returns quietly: no exception, and no item at rendering. The corner case
// does leave one resource, because the picture is registered before the position is found to be
// outside; x = 800 is exactly the page width.
TEST(ImageOperationsTest, CallsThatCannotDrawLeaveNoItemAndNoResource) {
  const TBitmap picture = Gradient(10, 10);
  {
    // Without BeginDoc there is no page to draw on and no resource list to fill, so both
    // registering calls answer −1, the value for "no image".
    ImageEngine engine;  // no document
    EXPECT_EQ(engine.RegisterImage(picture, true), -1);
    EXPECT_EQ(engine.AddImageAsResource(picture), -1);
    engine.DrawImage(0, 0, picture);
  }
  const struct {
    const char* Name;
    void (*Setup)(ImageEngine&);
    void (*Draw)(ImageEngine&, const TBitmap&);
    int Resources;
  } cases[] = {
      {"images not rendered", [](ImageEngine& e) { e.SetItemsToRender({TkvItemsToRenderKind::irText}); },
       [](ImageEngine& e, const TBitmap& p) { e.DrawImage(0, 0, p); }, 0},
      {"no image capability", [](ImageEngine& e) { e.UseCapabilities({TkvCapabilityKind::ckText}); },
       [](ImageEngine& e, const TBitmap& p) { EXPECT_EQ(e.RegisterImage(p, false), -1); e.DrawImage(0, 0, p); }, 0},
      {"corner outside the band", [](ImageEngine&) {},
       [](ImageEngine& e, const TBitmap& p) { e.DrawImage(800, 10, p); }, 1},
      {"invalid resource index", [](ImageEngine&) {},
       [](ImageEngine& e, const TBitmap&) { e.DrawImage(Box(0, 0, 5, 5), 0); e.DrawImage(Box(0, 0, 5, 5), -1); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ImageEngine engine;
    c.Setup(engine);
    engine.BeginDoc();
    c.Draw(engine, picture);
    // Resources are counted while the document is open. The items can be checked only after
    // EndDoc, which renders the page.
    EXPECT_EQ(engine.ImageResourceCount(), c.Resources);
    engine.EndDoc();
    EXPECT_TRUE(engine.images.empty());
  }
}

// A graphic whose copy fails.
class Uncopyable : public TGraphic {
public:
  // Claims a size and is not empty, so the copy in Clone is the one step that fails.
  int Width() const override { return 1; }
  int Height() const override { return 1; }
  bool Empty() const override { return false; }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) const override {}
  std::unique_ptr<TGraphic> Clone() const override { throw EInvalidGraphicOperation("no copy"); }
};

// The engine turns the failed copy into its own EUnsupportedGraphics. Without a handler the
// exception reaches the caller; with one, the handler receives it and the calls return normally,
// RegisterImage with −1 and DrawImage without an item.
TEST(ImageOperationsTest, AGraphicThatCannotBeCopiedIsReportedAsUnsupported) {
  ImageEngine engine;
  engine.BeginDoc();
  try {
    engine.DrawImage(0, 0, Uncopyable());
    ADD_FAILURE() << "no exception";
  } catch (const EUnsupportedGraphics& e) {
    EXPECT_EQ(e.Message(), "Unknown Graphics format");
  }
  std::vector<std::string> reported;
  // From here on, errors go to this list instead of being thrown, so the next two calls must not
  // raise anything.
  engine.SetOnErrorMessage([&](TkvCustomDocumentEngine&, const Exception& e) { reported.push_back(e.Message()); });
  EXPECT_EQ(engine.RegisterImage(Uncopyable(), true), -1);
  engine.DrawImage(0, 0, Uncopyable());
  EXPECT_THAT(reported, ::testing::ElementsAre("Unknown Graphics format", "Unknown Graphics format"));
  EXPECT_EQ(engine.ImageResourceCount(), 0);
  engine.EndDoc();
  EXPECT_TRUE(engine.images.empty());
}

// Registers the same picture twice, draws the first on page 1 and the second on page 2. Equal
// pictures are not merged: they get the indices 0 and 1.
TEST(ImageOperationsTest, ResourcesOutliveTheirPageOnlyWhenKeptAsResources) {
  const TBitmap picture = Gradient(10, 10);
  for (bool asResources : {true, false}) {
    SCOPED_TRACE(asResources ? "kept as resources" : "freed with the page");
    ImageEngine engine;
    engine.Preferences().SetProcessAfterEachPage(true);
    engine.Preferences().SetUseImagesAsResources(false);
    engine.BeginDoc();
    int first, second;
    if (asResources) {
      first = engine.AddImageAsResource(picture);
      second = engine.AddImageAsResource(picture);
      // AddImageAsResource switches this preference on by itself, although it was set to false
      // above; that is what keeps the pictures beyond page 1.
      EXPECT_TRUE(engine.Preferences().UseImagesAsResources());
    } else {
      first = engine.RegisterImage(picture, false);
      second = engine.RegisterImage(picture, false);
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    engine.DrawImage(Box(0, 0, 10, 10), first);
    // Page 1 is rendered here. When pictures are not kept as resources, this also frees the second
    // one, which is registered but not yet drawn; its item is still rendered later, with no
    // bitmap.
    engine.NewPage();
    engine.DrawImage(Box(0, 0, 10, 10), second);
    engine.EndDoc();
    ASSERT_EQ(engine.images.size(), 2u);
    EXPECT_NE(engine.images[0].Prepared, nullptr);
    // Without resource keeping the picture was freed with page 1: the item shows nothing.
    EXPECT_EQ(engine.images[1].Prepared != nullptr, asResources);
  }
}

// The call reads the stream from its start, whatever its position, and copies it, so the caller
// may clear or reuse the stream straight afterwards. The bytes are passed through as they are:
// "jpeg bytes" is no picture, and the size 640 × 480 comes from the arguments.
TEST(ImageOperationsTest, DrawJPEGDirectCopiesTheWholeStreamIntoItsItem) {
  struct StreamEngine : ImageEngine {
    std::vector<std::string> streams;
    std::vector<TkvRect> places;
    void RenderImageStreamItem(TkvImageStream& item) override {
      streams.push_back(item.Stream().AsString() + " " + std::to_string(item.ImageWidth()) + "x" +
                        std::to_string(item.ImageHeight()) + " #" + std::to_string(item.IndexNo()));
      // The last two fields hold width and height here, not right and bottom. The rectangle (50,
      // 40, 10, 20) gives the width |10 − 50| = 40 and the height |20 − 40| = 20.
      places.push_back({item.X(), item.Y(), item.Width(), item.Height()});
      // The resource list points to the item's own stream, so the data exists once and must live
      // as long as the item.
      EXPECT_EQ(GetImageResource(item.IndexNo())->Stream, &item.Stream());
    }
  } engine;
  engine.BeginDoc();
  // Takes index 0, so the streamed picture must get 1; this shows that both kinds share one
  // numbering.
  engine.AddImageAsResource(Gradient(2, 2));
  TMemoryStream data;
  data.WriteString("jpeg bytes");  // position at the end: the call rewinds
  engine.DrawJPEGDirect(Box(50, 40, 10, 20), 640, 480, data);
  data.Clear();  // the item keeps its own copy
  engine.EndDoc();
  EXPECT_THAT(engine.streams, ::testing::ElementsAre("jpeg bytes 640x480 #1"));
  // X and Y are the rectangle's Left and Top as given; the size is normalised.
  EXPECT_EQ(engine.places.at(0), Box(50, 40, 40, 20));
}

TEST(ImageOperationsTest, PlayMetafileNeedsAnOpenDocumentAndConvertsThePosition) {
  TMetafile metafile;
  metafile.SetWidth(100);
  metafile.SetHeight(100);
  {
    // The inner block destroys the canvas before the metafile is played, because the recorded
    // drawing is handed to the metafile at that moment.
    TMetafileCanvas canvas(metafile);
    canvas.Rectangle(10, 10, 50, 50);
  }
  ImageEngine engine;
  // All three forms are ignored before BeginDoc, without an error.
  engine.PlayMetafile(metafile);
  engine.PlayMetafile(1, 2, metafile);
  engine.PlayMetafile(TkvRect{0, 0, 1, 1}, metafile);
  EXPECT_TRUE(engine.metafiles.empty());
  engine.BeginDoc();
  engine.SetMeasurementUnit(TkvUnitType::muInches);
  engine.PlayMetafile(metafile);
  engine.PlayMetafile(1, 0.5, metafile);
  // Stretched onto the page canvas: translated with the canvas when the page is left.
  engine.PlayMetafile(TkvRect{0, 0, 1, 1}, metafile);
  // The two calls without a rectangle reach the back end at once. The stretched one waits on the
  // page canvas and arrives with NewPage as the third entry. The fourth, with no rectangle,
  // belongs to page 2, where nothing was played.
  EXPECT_EQ(engine.metafiles.size(), 2u);
  engine.NewPage();
  engine.EndDoc();
  EXPECT_THAT(engine.metafiles, ::testing::ElementsAre("0.000000,0.000000 1", "96.000000,48.000000 1",
                                                       "0.000000,0.000000 1", "0.000000,0.000000 0"));
}

// The prepared bitmap's size and, for two probe points, which picture pixel (x, y) they show;
// (-1, -1) for the brush.
struct Probe {
  int X, Y, SourceX, SourceY;
};

// The back end's capabilities decide who does the work. One that can stretch gets the 40 × 20
// picture unscaled, while a plain one gets it enlarged to 80 × 40, where pixel (79, 39) shows
// source pixel (39, 19). Centred pictures that are too large lose half the excess on each side:
// 120 × 110 in 100 × 100 starts at source pixel (10, 5). Auto size at 48 dpi doubles 40 × 20 to 80
// × 40.
TEST(PrepareImageBitmapTest, CropsCentresAndStretchesByTheSettingsAndCapabilities) {
  const TkvCapabilities pdf{TkvCapabilityKind::ckImage, TkvCapabilityKind::ckImageStretch,
                            TkvCapabilityKind::ckImageFrame};
  const TkvCapabilities plain{TkvCapabilityKind::ckImage};
  struct Case {
    const char* Name;
    TkvCapabilities Caps;
    int GraphicWidth, GraphicHeight;
    TkvRect Rect;
    void (*Configure)(TkvImageSettings&);
    int Width, Height;
    std::vector<Probe> Probes;
  };
  const Case cases[] = {
      {"too wide, framed back end: the left part", pdf, 200, 100, Box(0, 0, 100, 100), [](TkvImageSettings&) {},
       100, 100, {{0, 0, 0, 0}, {99, 99, 99, 99}}},
      {"too wide, plain back end: cropped onto the brush", plain, 200, 100, Box(0, 0, 100, 120),
       [](TkvImageSettings&) {}, 100, 120, {{99, 99, 99, 99}, {0, 110, -1, -1}}},
      {"stretched, stretching back end: natural size", pdf, 40, 20, Box(0, 0, 100, 100),
       [](TkvImageSettings& s) { s.SetStretch(true); }, 40, 20, {{39, 19, 39, 19}}},
      {"stretched, plain back end: scaled", plain, 40, 20, Box(0, 0, 80, 40),
       [](TkvImageSettings& s) { s.SetStretch(true); }, 80, 40, {{0, 0, 0, 0}, {79, 39, 39, 19}}},
      {"centred, room on both sides: natural size", pdf, 40, 20, Box(0, 0, 100, 100),
       [](TkvImageSettings& s) { s.SetCenter(true); }, 40, 20, {{0, 0, 0, 0}}},
      {"centred, too large both ways: cropped on all sides", pdf, 120, 110, Box(0, 0, 100, 100),
       [](TkvImageSettings& s) { s.SetCenter(true); }, 100, 100, {{0, 0, 10, 5}, {99, 99, 109, 104}}},
      {"centred, only too wide", pdf, 120, 20, Box(0, 0, 100, 100), [](TkvImageSettings& s) { s.SetCenter(true); },
       100, 20, {{0, 0, 10, 0}}},
      {"centred, only too high", pdf, 20, 120, Box(0, 0, 100, 100), [](TkvImageSettings& s) { s.SetCenter(true); },
       20, 100, {{0, 0, 0, 10}}},
      {"centred, plain back end: on the brush", plain, 40, 20, Box(0, 0, 100, 100),
       [](TkvImageSettings& s) { s.SetCenter(true); }, 40, 20, {{0, 0, 0, 0}}},
      {"auto size: scaled to the item", pdf, 40, 20, Box(0, 0, 10, 10),
       [](TkvImageSettings& s) { s.SetAutoSize(true); s.SetSourceDPI(48); }, 80, 40, {{79, 39, 39, 19}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ImageEngine engine;
    engine.UseCapabilities(c.Caps);
    // The blue of 250 cannot occur in a gradient picture, so a probe that hits the brush is
    // recognised with certainty.
    engine.Brush().SetColor(RGB(1, 2, 250));
    c.Configure(engine.ImageSettings());
    engine.BeginDoc();
    engine.DrawImage(c.Rect, Gradient(c.GraphicWidth, c.GraphicHeight));
    engine.EndDoc();
    ASSERT_EQ(engine.images.size(), 1u);
    const TBitmap& b = *engine.images[0].Prepared;
    EXPECT_EQ(b.Width(), c.Width);
    EXPECT_EQ(b.Height(), c.Height);
    // A negative SourceX marks a probe that expects the brush colour; otherwise the expected
    // colour is built from the source coordinates as Gradient does it.
    for (const Probe& p : c.Probes)
      EXPECT_EQ(b.Pixel(p.X, p.Y), p.SourceX < 0 ? RGB(1, 2, 250) : RGB(p.SourceX, p.SourceY, 7))
          << "at " << p.X << "," << p.Y;
  }
}

// Transparent output combines picture and brush bit by bit: 0xF0 AND 0xAA = 0xA0, 0x0F AND 0xAA =
// 0x0A, 0xFF AND 0xAA = 0xAA. In monochrome output the light grey becomes white.
TEST(PrepareImageBitmapTest, PixelFormatAndTransparencyComeFromTheSettings) {
  TBitmap grey(4, 4);
  grey.Fill(RGB(0xAA, 0xAA, 0xAA));
  // A copy taken while the picture is still plain grey; the black pixel and the transparency set
  // below do not reach the original.
  TBitmap holed = grey;
  holed.SetPixel(0, 0, clBlack);
  holed.SetTransparent(true);
  holed.SetTransparentColor(clBlack);
  const struct {
    const char* Name;
    const TBitmap* Picture;
    bool Transparent, AutoSize;
    TPixelFormat Format;
    TColor At00, At33;
  } cases[] = {
      {"monochrome output", &grey, false, false, TPixelFormat::pf1bit, clWhite, clWhite},
      {"transparent output: the picture AND the brush", &grey, true, false, TPixelFormat::pf24bit,
       RGB(0xA0, 0x0A, 0xAA), RGB(0xA0, 0x0A, 0xAA)},
      // Stretched to twice its size: the picture's transparent pixel shows the brush.
      {"transparent picture over the brush", &holed, false, true, TPixelFormat::pf24bit, RGB(0xF0, 0x0F, 0xFF),
       RGB(0xAA, 0xAA, 0xAA)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ImageEngine engine;
    engine.Brush().SetColor(RGB(0xF0, 0x0F, 0xFF));
    engine.ImageSettings().SetTransparent(c.Transparent);
    engine.ImageSettings().SetAutoSize(c.AutoSize);
    // In the auto-size case 48 dpi doubles 4 × 4 to 8 × 8, so (0, 0) shows the transparent source
    // pixel (0, 0) and (3, 3) the grey source pixel (1, 1).
    engine.ImageSettings().SetSourceDPI(48);
    engine.ImageSettings().SetImagePixelFormat(c.Format);
    engine.BeginDoc();
    engine.DrawImage(Box(0, 0, 10, 10), *c.Picture);
    engine.EndDoc();
    ASSERT_EQ(engine.images.size(), 1u);
    const TBitmap& b = *engine.images[0].Prepared;
    EXPECT_EQ(b.PixelFormat(), c.Format);
    EXPECT_EQ(b.Transparent(), c.Transparent);
    EXPECT_EQ(b.Pixel(0, 0), c.At00);
    EXPECT_EQ(b.Pixel(3, 3), c.At33);
  }
}

}  // namespace

}  // namespace seitenwerk
