#pragma once
// TkvMetafileProcessor replays the records of an enhanced metafile as items of the engine's
// current page. It keeps the playback state that a device context would hold (mapping, world
// transform, selected objects, colours and modes, the object table) and appends items in record
// order; nothing is drawn here.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/kvCstDocEng.h"
#include "platform/base/Geometry.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Set.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

class TMetafile;
class TEmfPlusPlayer;

enum class TkvEMFAlignments {
  TA_NOUPDATECP, TA_UPDATECP, TA_LEFT, TA_RIGHT, TA_CENTER, TA_TOP, TA_BOTTOM, TA_BASELINE, TA_RTLREADING, TA_MASK
};
using TkvEMFAlignment = TSet<TkvEMFAlignments>;

// A·B: applies A first, then B.
TXForm CombineTransform(const TXForm& a, const TXForm& b);

// A font of the metafile with the escapement of its logical font.
class TkvFont : public TFont {
public:
  int FRotateFont = 0;  // tenths of a degree
  void Assign(const TFont& source) override;
};

// LOGPALETTE with room for its first entry; further entries are not kept.
struct TkvLogPalette {
  std::uint16_t palVersion = 0;
  std::uint16_t palNumEntries = 0;
  std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
class TkvPalette {
public:
  TkvLogPalette FLogPalette;
};

enum class TkvGDIOBJType { goPen, goBrush, goFont, goPalette, goNone };

// One slot of the object table.
class TkvGDIOBJ {
public:
  explicit TkvGDIOBJ(TkvGDIOBJType AGDIOBJType) : FGDIOBJType(AGDIOBJType) {}
  TkvGDIOBJType FGDIOBJType;
  TPen FPen;
  TBrush FBrush;
  TkvFont FFont;
  TkvPalette FPalette;
  TkvPenJoinStyle FPenJoinStyle = TkvPenJoinStyle::pjsNone;
  TkvPenCapStyle FPenCapStyle = TkvPenCapStyle::pcsNone;
};

// One saved device-context state (SaveDC).
class TkvMetaState {
public:
  TkvFont FFont;
  TBrush FBrush;
  TPen FPen;
  TColor FCurrentTextColor = 0;
  int FBKMode = 0;
  std::uint32_t FMapMode = 0;
  TXForm FXForm;
  TSize FWinExtent{1, 1};
  TSize FViewExtent{1, 1};
  TPoint FWinOrg;
  TPoint FViewOrg;
  TkvEMFAlignment FTextAlign;
};

class TkvMetafileProcessor {
public:
  explicit TkvMetafileProcessor(TkvCustomDocumentEngine& ADocumentEngine);
  ~TkvMetafileProcessor();

  // What an engine's ProcessMetafile does: runs one processor over the metafile with its origin
  // at (X, Y) in the current band. An empty picture adds nothing.
  static void ProcessMetafile(TkvCustomDocumentEngine& engine, const TMetafile& metafile, double X, double Y);
  TkvMetafileProcessor(const TkvMetafileProcessor&) = delete;
  TkvMetafileProcessor& operator=(const TkvMetafileProcessor&) = delete;

  // Plays a metafile picture (enhanced or Windows format) with its origin at the native point
  // (AStartX, AStartY).
  void Execute(const TMetafile& AMetafile, double AStartX, double AStartY);
  // Plays the bytes of an enhanced metafile. Raises EMetafileError when they have no valid header;
  // a record stream broken off early plays up to the fault.
  void Execute(std::span<const std::uint8_t> AEnhancedMetafile, double AStartX, double AStartY);

  // Handles one record; the enumeration calls it in file order.
  void HandleRecord(const TEmfRecord& ARecord);

  // Logical to native conversion, relative to the metafile's origin (no start offset).
  TkvPoint MapPoint(double x, double y) const;
  TkvPoint MapExtent(double x, double y) const;
  TkvRect MapRect(double left, double top, double right, double bottom) const;
  double MapPenWidth(double w) const;

  // Read-only views of the playback state.
  const TPen& CurrentPen() const { return *FCurrentPen; }
  const TBrush& CurrentBrush() const { return *FCurrentBrush; }
  const TkvFont& CurrentFont() const { return *FCurrentFont; }
  const TkvPalette& CurrentPalette() const { return *FCurrentPalette; }
  const TkvEMFAlignment& TextAlignment() const { return FTextAlignment; }
  TColor TextColor() const { return FTextColor; }
  TColor BKColor() const { return FBKColor; }
  const TXForm& XForm() const { return FXForm; }
  const TkvRect& ClipRect() const { return FClipRect; }
  bool IsClipRect() const { return FIsClipRect; }
  TPoint CurrentPathPoint() const { return FCurrentPathPoint; }
  int CurrentRecord() const { return FCurrentRecord; }
  const std::vector<std::unique_ptr<TkvGDIOBJ>>& ObjectTable() const { return FGDIOBJList; }
  std::size_t SavedStateCount() const { return FMetaState.size(); }

  bool FCombineCharsToSentence = false;

private:
  // Playback state and mapping.
  double NativeFactorX() const;
  double NativeFactorY() const;
  void DoHeader(const TEmrHeader& r);
  TkvPoint TransformPoint(double x, double y) const;
  // A point in device units of the reference device, in native units relative to the picture.
  TkvPoint DevicePoint(double x, double y) const;
  // Device units per logical unit that the map mode gives (before the native factors).
  double ModeScaleX() const;
  double ModeScaleY() const;
  void UpdateMapFactors();
  static TColor ValidColor(std::uint32_t c);
  void DoSetWindowExtEx(const TEmrExtent& r);
  void DoSetWindowOrgEx(const TEmrPoint& r);
  void DoSetViewportExtEx(const TEmrExtent& r);
  void DoSetViewportOrgEx(const TEmrPoint& r);
  void DoScaleViewportExtEx(const TEmrScaleExtent& r);
  void DoScaleWindowExtEx(const TEmrScaleExtent& r);
  void DoSetMapMode(const TEmrValue& r);
  void DoSetWorldTransform(const TEmrTransform& r);
  void DoModifyWorldTransform(const TEmrTransform& r);
  void DoMoveToEx(const TEmrPoint& r);
  void DoSimpleState(const TEmrValue& r);
  void DoSaveDC();
  void DoRestoreDC(const TEmrRestoreDC& r);
  void DoEOF();

  // Object table.
  void PutEntry(std::uint32_t ih, std::unique_ptr<TkvGDIOBJ> entry);
  void SelectStockObject(std::uint32_t n);
  static std::optional<TBrush> StockBrush(std::uint32_t n);
  void DoCreatePen(const TEmrCreatePen& r);
  void DoExtCreatePen(const TEmrExtCreatePen& r);
  // End cap and join of a wide pen from the bits of its style.
  static void SetPenGeometry(TPen& pen, std::uint32_t style);
  // Style entries as native lengths; empty when they have no length to draw.
  std::vector<double> MapDashes(const std::vector<std::uint32_t>& entries, bool geometric) const;
  void DoCreateBrushIndirect(const TEmrCreateBrush& r);
  void DoCreatePalette(const TEmrCreatePalette& r);
  void DoCreatePatternBrush(const TEmrCreateDibBrush& r);
  // The record's DIB as a bitmap; null when it is missing or does not decode.
  static std::shared_ptr<TBitmap> RecordBitmap(const TEmrCreateDibBrush& r);
  // A transfer's DIB; empty when missing or undecodable. A band height other than 0 replaces
  // the header's height (rows counted with the header's sign).
  static TBitmap TransferBitmap(const TEmfDib& dib, std::int32_t bandRows = 0);
  void DoSelectObject(const TEmrValue& r);
  void DoSelectPalette(const TEmrValue& r);
  void DoDeleteObject(const TEmrValue& r);
  TkvGDIOBJ* TableEntry(std::uint32_t ih) const;

  // Drawing records.
  TkvPoint NativePoint(double x, double y) const;
  void AppendItem(std::unique_ptr<TkvDocumentItem> item);
  // A shape of the current pen and brush as the binary raster operation mixes them, not
  // appended yet; a plain shape takes them unmixed.
  std::unique_ptr<TkvShapeItem> NewShape(TkvShapeType type, TkvPoints points);
  std::unique_ptr<TkvShapeItem> NewPlainShape(TkvShapeType type, TkvPoints points);
  // A colour drawn with the binary raster operation on a white page; none when the page stays
  // as it was.
  std::optional<TColor> MixedColor(TColor color) const;
  void MixPenAndBrush(TPen& pen, TBrush* brush) const;
  // A brush of a monochrome pattern gets its bitmap in the current text and background colours.
  void PaintMonoPattern(TBrush& brush) const;
  void MoveCurrentPosition(TPoint p);
  void DoPoly(const TEmrPoly& r, TkvShapeType type, bool fromCurrentPosition);
  void DoPolyPolyline(const TEmrPolyPoly& r);
  void DoPolyPolygon(const TEmrPolyPoly& r);
  void DoPolyDraw16(const TEmrPolyDraw& r);
  void DoLineTo(const TEmrPoint& r);
  void DoBox(const TEmrRect& r, TkvShapeType type);
  void DoRoundRect(const TEmrRoundRect& r);
  void DoArcLike(const TEmrArc& r, TkvShapeType type);
  void DoFillRgn(const TEmrRegion& r);
  void DoPaintRgn(const TEmrRegion& r);
  void DoGradientFill(const TEmrGradientFill& r);
  void DoSetPixel(const TEmrSetPixel& r);
  // A box under a world transform that turns or shears it: its outline mapped point by point.
  bool IsTurningTransform() const;
  // Its corners are quarters of an ellipse of cornerWidth × cornerHeight (in logical units).
  TkvPoints MappedOutline(const TRect& box, double cornerWidth, double cornerHeight) const;

  // Bitmap transfers.
  void DoBitBlt(const TEmrBitBlt& r);
  void DoMaskBlt(const TEmrMaskBlt& r);
  void DoStretchDIBits(const TEmrStretchDIBits& r);
  void DoSetDIBitsToDevice(const TEmrSetDIBitsToDevice& r);
  // An image item of the engine's image settings, not appended yet.
  std::unique_ptr<TkvImageItem> NewImageItem();
  // Places the source rectangle (negative extents mirror) of a transfer's bitmap into the
  // logical destination and combines it with the image before it by the operation.
  void TransferImage(TBitmap bitmap, TRect source, TRect dest, std::uint32_t dwRop);
  // The image item of a transfer's source rectangle in its logical destination, with the bitmap
  // cut and mirrored to match; null when nothing of the source is left.
  std::unique_ptr<TkvImageItem> PlacedImage(TBitmap& bitmap, TRect source, TRect dest);
  // Stores a combined image, with opacities where the operations kept the destination (white on
  // the white start, black on the black one); without a black start it covers what lies below.
  void StoreCombined(int index, TBitmap onWhite, std::optional<TBitmap> onBlack);
  // Transfers drawn over the destination with opacities: a blend, or a transparent colour.
  void DoAlphaBlend(const TEmrBitBlt& r);
  void DoTransparentBlt(const TEmrBitBlt& r);
  void AppendBlended(const TEmrBitBlt& r, TBitmap blended);
  int FindPreviousImage(const TkvImageItem& item) const;
  void CombineBitmap(std::unique_ptr<TkvImageItem> item, const TBitmap& source, std::uint32_t dwRop);
  void AppendBand(const TBitmap& band);
  // Transfers without a bitmap: brush fills and pending rectangles (R native, no start offset).
  void DoBitBltFill(const TEmrBitBlt& r);
  void BitmaplessTransfer(const TkvRect& R);
  void EmitPendingRectangle();
  // Tiles a pattern bitmap over a native rectangle (start offset included) under a clip.
  void AppendPatternTiles(const TBitmap& pattern, const TkvRect& area, bool transparent);

  // Paths and clipping.
  void DoPathRecord(const TEmfRecord& r, TkvPathOperation operation);
  void DoIntersectClipRect(const TEmrRect& r);
  void DoExtSelectClipRgn(const TEmrRegion& r);
  void AppendClipRestore();

  // Text records and fonts.
  void DoSetTextAlign(const TEmrValue& r);
  void DoExtCreateFont(const TEmrCreateFont& r);
  void DoExtTextOut(const TEmrExtTextOut& r);
  void AppendOpaqueBox(const TRect& rcl);
  // The string of a text record as the selected font reads its codes (glyph ids read back as
  // characters with ETO_GLYPH_INDEX); sets wide when a kept unit is above 255, and kept to which
  // units of the record stay (empty when they do not map one to one onto the string's
  // characters).
  WideString DecodeText(const TEmrExtTextOut& r, bool& wide, std::vector<bool>& kept) const;
  // Moves the reference point (native) to the top-left anchor the engine expects along text
  // turned by angle degrees; W is the text's advance in native units.
  TkvPoint AdjustTextPosition(const WideString& text, const TFont& font, int angle, double W, double X,
                              double Y) const;

  TkvCustomDocumentEngine& FEngine;
  double FStartX = 0;
  double FStartY = 0;
  std::uint32_t FROP2 = 0;
  std::uint32_t FStretchMode = 0;
  std::uint32_t FICMMode = 0;
  // A device context starts with the alternate (even-odd) fill mode.
  std::uint32_t FPolyFillMode = 1;
  TColor FBKColor = clWhite;
  std::uint32_t FMapMode = 0;
  float FMiterLimit = 10.0f;
  std::unique_ptr<TkvFont> FCurrentFont;
  std::unique_ptr<TBrush> FCurrentBrush;
  std::unique_ptr<TPen> FCurrentPen;
  std::unique_ptr<TkvPalette> FCurrentPalette;
  TkvEMFAlignment FTextAlignment{TkvEMFAlignments::TA_LEFT};
  TColor FTextColor = 0;
  TPoint FCurrentPathPoint;
  double FUpdatePathX = 0;
  std::uint8_t FBKMode = 2;
  // 1 when the selected table font offers a character set besides the symbol set, −1 otherwise.
  int FSymbolCharsetFontIdx = -1;
  TkvRect FClipRect;
  // The rectangle of the last transfer without a bitmap, pending until it is emitted.
  TkvRect FStretchBltRect;
  bool FJustProcessedStretchBltShape = false;
  // Counts down from each text item; bitmap-less transfers decrement it.
  int FJustProcessedTextItem = 0;
  int FCurrentRecord = 0;
  std::vector<std::unique_ptr<TkvGDIOBJ>> FGDIOBJList;
  // Bitmaps of the monochrome pattern brushes, and their versions painted in given colours.
  struct TPaintedPattern {
    std::shared_ptr<TBitmap> Source;
    TColor Text, Back;
    std::shared_ptr<TBitmap> Painted;
  };
  std::vector<std::shared_ptr<TBitmap>> FMonoPatterns;
  mutable std::vector<TPaintedPattern> FPaintedPatterns;
  TkvGDIOBJ* FGDIOBJ = nullptr;
  bool FProcessText = false;
  bool FProcessImage = false;
  bool FProcessShape = false;
  bool FIsClipRect = false;
  bool FIsIntersectClipRect = false;
  bool FIsWindowsExt = false;
  // Between BEGINPATH and the record that ends the path.
  bool FInPath = false;
  TkvEOFItem* FEOFItem = nullptr;
  TkvImageItem* FImageItem = nullptr;
  // The resource slot of the last combined image and how it looks on a black start.
  int FCombinedSlot = -1;
  TBitmap FCombinedOnBlack;
  TkvPolyShapeItem* FPolyShapeItem = nullptr;
  TkvShapeItem* FShapeItem = nullptr;
  TkvClipItem* FClipItem = nullptr;
  TkvPolyPolygonItem* FPolyPolygonItem = nullptr;
  TkvPathItem* FPathItem = nullptr;
  TkvPolyDrawItem* FPolyDrawItem = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  TXForm FXForm;
  // Saved states; a state's key is its index, as restoring pops every state saved after it.
  std::vector<std::unique_ptr<TkvMetaState>> FMetaState;
  TPoint FViewPortOrigin;
  TSize FViewPortExtent{1, 1};
  TPoint FWindowOrigin;
  TSize FWindowExtent{1, 1};
  double FMapMXmul = 1.0;
  double FMapMYmul = 1.0;
  // Screen pixels per device unit of the metafile's reference device, and the top-left corner
  // of its frame in device units (from its header).
  double FDeviceFactorX = 1.0;
  double FDeviceFactorY = 1.0;
  double FFrameOriginX = 0;
  double FFrameOriginY = 0;

  // EMF+ records in comment records; the player draws through the processor's mapping and items.
  friend class TEmfPlusPlayer;
  std::unique_ptr<TEmfPlusPlayer> FEmfPlus;
};

}  // namespace seitenwerk
