#pragma once
// The EMF+ records of a metafile played as items of the processor's page: their object table,
// world and page transforms, and the drawing records. Once a file has shown its EMF+ header, its
// GDI drawing records are the fallback for readers without EMF+ and are not drawn, except those
// that follow a GetDC record, which GDI+ wrote to be drawn as they are, and those that follow an
// EMF+ drawing record that gave no item (a metafile image, glyph indices, a record not read
// here): there the fallback is the only picture there is.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfPlusRecords.h"

namespace seitenwerk {

class TEmfPlusPlayer {
public:
  explicit TEmfPlusPlayer(TkvMetafileProcessor& processor) : FProcessor(processor) {}

  // Plays the EMF+ records of a comment record; other comments are ignored.
  void PlayComment(const TEmrComment& comment);
  // True when a GDI record of the type would draw the fallback of EMF+ drawing: in a file with
  // an EMF+ header, outside the records that follow a GetDC record. Called for every GDI record,
  // it also notes those that play and end the clip shown for EMF+ drawing.
  bool SkipsGdiRecord(std::uint32_t type);

private:
  using TImage = std::shared_ptr<const TBitmap>;
  using TObject = std::variant<std::monostate, TEmfPlusBrush, TEmfPlusPen, TEmfPlusPath, TEmfPlusFont,
                               TEmfPlusStringFormat, TImage, TEmfPlusRegionNode>;
  // An area of the page in native units, polygons by the even-odd rule; none is the whole plane.
  using TClipArea = std::optional<std::vector<TkvPoints>>;
  // One saved graphics state (Save, BeginContainer).
  struct TSavedState {
    std::uint32_t Index;
    TXForm World;
    std::uint32_t PageUnit;
    double PageScale;
    TClipArea Clip;
  };

  void HandleRecord(const TEmfPlusRecord& r);
  void Append(std::unique_ptr<TkvDocumentItem> item);
  void DoHeader(const TEmfPlusHeader& r);
  void DoObject(const TEmfPlusObjectRecord& r);
  void StoreObject(std::uint8_t id, TEmfPlusObjectType type, TByteView bytes);
  void DoTransform(const TEmfPlusRecord& r);
  void SetWorld(const TXForm& world);
  void MultiplyWorld(const TXForm& m, bool appends);
  void DoSave(std::uint32_t index);
  void DoRestore(std::uint32_t index);

  // Mapping: world units through the world and page transforms to the reference device's pixels,
  // then to native units of the page (start offset included).
  TXForm Total() const;
  double UnitPixelsX(std::uint32_t unit) const;
  double UnitPixelsY(std::uint32_t unit) const;
  TkvPoint Native(const TXForm& t, double x, double y) const;
  TkvPoint Native(double x, double y) const { return Native(Total(), x, y); }
  // Native units per unit of length along the transform's axes (the square root of its area
  // scale), and per device pixel.
  double NativeScale(const TXForm& t) const;

  // Objects and colours.
  template <typename T>
  const T* Object(std::uint32_t id) const {
    return id < FObjects.size() ? std::get_if<T>(&FObjects[id]) : nullptr;
  }
  // A brush of a fill record; none when it names no brush or one without a colour.
  std::optional<TBrush> FillBrush(const TEmfPlusBrushRef& ref) const;
  std::optional<TPen> StrokePen(std::uint32_t penId) const;
  static std::optional<TColor> VisibleColor(TEmfPlusArgb argb);

  // Drawing (emfplus_drawing.cpp).
  static TPen ClearPen();
  static TBrush ClearBrush();
  void FillRects(const TEmfPlusRects& r);
  void DrawRects(const TEmfPlusRects& r);
  void AppendRect(const TEmfPlusRectF& rect, const TPen& pen, const TBrush& brush);
  void FillPolygon(const TEmfPlusPolygon& r);
  void DrawLines(const TEmfPlusPolygon& r);
  void Ellipse(const TEmfPlusEllipse& r, bool fill);
  void FillOrDrawPath(const TEmfPlusPathRecord& r, bool fill);
  // Pies (closed at the centre) and open arcs.
  void Arc(const TEmfPlusArc& r, bool pie, bool fill);
  // Cardinal splines (open, closed, filled) and Bézier runs.
  void Curve(const TEmfPlusCurve& r, std::uint16_t type);
  void DrawBeziers(const TEmfPlusPolygon& r);
  void AppendShape(TkvShapeType type, const TkvPoints& points, const TPen& pen, const TBrush& brush);
  // The line caps of a pen of its own at the ends of the path's open figures.
  void AppendLineCaps(const TEmfPlusPath& path, const TEmfPlusPen& source, const TPen& pen);
  // A path bracket: its figures as poly-draw items, then the painting operation.
  void AppendPath(const TEmfPlusPath& path, const TXForm& t, const TPen& pen, const TBrush& brush, bool fill);

  // Clipping and regions (emfplus_clipping.cpp).
  void DoClip(const TEmfPlusRecord& r);
  // Ends the clip shown on the page and shows the area as the new one.
  void ShowClip(TClipArea area);
  static TClipArea Combine(const TClipArea& current, const TClipArea& next, TEmfPlusCombineMode mode);
  TClipArea RegionArea(const TEmfPlusRegionNode& node) const;
  std::vector<TkvPoints> PathPolygons(const TEmfPlusPath& path, const TXForm& t) const;
  std::vector<TkvPoints> RectPolygons(const TEmfPlusRectF& r) const;
  // The polygons as closed figures of a path bracket ended by the operation; counts: the items
  // are drawing.
  void AppendPolygons(const std::vector<TkvPoints>& polygons, TkvPathOperation operation, const TPen& pen,
                      const TBrush& brush, std::uint32_t mode, bool counts);
  void FillRegion(const TEmfPlusFillRegion& r);
  void Clear(const TEmfPlusClear& r);

  // Gradients (emfplus_gradients.cpp): true when the brush is a linear gradient, drawn over the
  // area as an image cut to the area.
  bool FillGradient(const TEmfPlusBrushRef& ref, const std::vector<TkvPoints>& area);

  // Images (emfplus_images.cpp).
  // The bitmap of an image object; null for metafile images and pixels it cannot read.
  static TImage DecodeImage(TByteView bytes);
  void DrawImage(const TEmfPlusDrawImage& r);

  // Text (emfplus_text.cpp).
  void DrawString(const TEmfPlusDrawString& r);
  void DrawDriverString(const TEmfPlusDrawDriverString& r);
  // The engine font of a font object under the transform, its em height in native units.
  TkvFont EngineFont(const TEmfPlusFont& font, const TXForm& t, double& emNative) const;
  std::unique_ptr<TkvTextItem> NewTextItem(const WideString& text, const TkvFont& font, TColor color, int angle) const;

  TkvMetafileProcessor& FProcessor;
  bool FHeaderSeen = false;
  bool FVideoDisplay = true;
  // Between a GetDC record, or a drawing record that gave no item, and the next EMF+ record.
  bool FDrawsGdi = false;
  // Items the drawing records appended so far.
  std::size_t FDrawnItems = 0;
  double FDpiX = 96, FDpiY = 96;
  TXForm FWorld;
  std::uint32_t FPageUnit = EMFPLUS_UNIT_PIXEL;
  double FPageScale = 1;
  std::vector<TSavedState> FSaved;
  TClipArea FClip;
  // A clip path of the clip is on the page, to be ended before the next one.
  bool FClipShown = false;
  // A GDI record that played since has ended or replaced the clip shown.
  bool FClipOverridden = false;
  std::array<TObject, EmfPlusObjectSlots> FObjects;
  // An object continued over several records, gathered until it is whole.
  std::vector<std::uint8_t> FPartial;
  std::uint32_t FPartialTotal = 0;
  std::uint16_t FPartialKey = 0;  // object type and id
};

}  // namespace seitenwerk
