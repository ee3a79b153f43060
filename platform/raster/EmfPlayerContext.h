#pragma once
// The player's device context: the state a Windows DC keeps while a metafile plays (mapping,
// world transform, selected objects, modes, clip region, path bracket) and the record handlers
// that change it or draw with it. Used only by the emf_player_*.cpp files.

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/GraphicsObjects.h"
#include "platform/base/Rect.h"
#include "platform/imaging/Bitmap.h"
#include "platform/metafile/EmfPlusRecords.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/metafile/WindowViewport.h"

namespace seitenwerk {

namespace emf_player {

// A COLORREF as the records store it (0x00BBGGRR).
using TColorRef = std::uint32_t;

struct TPenObject {
  std::uint32_t Style = 0;  // PS_* with end-cap, join and type bits
  double Width = 0;         // logical units
  TColorRef Color = 0;
  std::vector<double> UserDashes;  // PS_USERSTYLE entries, logical units
  bool Cosmetic = true;     // one pixel wide, whatever the mapping
  bool Null() const { return (Style & PS_STYLE_MASK) == PS_NULL; }
};

enum class TBrushKind { bkSolid, bkNull, bkHatched, bkPattern };

struct TBrushObject {
  TBrushKind Kind = TBrushKind::bkSolid;
  TColorRef Color = 0xFFFFFF;
  std::uint32_t Hatch = 0;
  // Pattern pixels; a monochrome pattern takes the text and background colours when it paints.
  std::shared_ptr<cairo_surface_t> Pattern;
  bool Monochrome = false;
  std::shared_ptr<std::vector<std::uint8_t>> MonoBits;  // 1 per set pixel, row by row
  int PatternWidth = 0, PatternHeight = 0;
};

struct TFontObject {
  std::int32_t Height = 0;  // logical units; negative: em height, positive: cell height
  std::int32_t Escapement = 0;  // tenths of a degree, counter-clockwise
  std::int32_t Orientation = 0;  // of the glyphs, in the advanced graphics mode only
  std::int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  std::uint8_t Charset = 1;
  std::uint8_t PitchAndFamily = 0;
  std::string Face;  // UTF-8
};

struct TPaletteObject {
  std::vector<TColorRef> Entries;
};

using TGdiObject = std::variant<TPenObject, TBrushObject, TFontObject, TPaletteObject>;

// One region of the clip, in target pixels.
struct TClipElement {
  std::vector<cairo_path_data_t> Path;
  cairo_fill_rule_t Rule = CAIRO_FILL_RULE_WINDING;
};

// The clip: the intersection of its elements. Never changed once made, so that saved states
// share it rather than copy its paths.
struct TClip {
  std::vector<TClipElement> Elements;
};

struct TDCState {
  TWindowViewport Mapping;
  TXForm World;
  TPenObject Pen;
  TBrushObject Brush;
  TFontObject Font;
  TColorRef TextColor = 0, BkColor = 0xFFFFFF;
  std::uint32_t BkMode = OPAQUE;
  std::uint32_t PolyFillMode = ALTERNATE;
  std::uint32_t TextAlign = 0;
  std::uint32_t Rop2 = R2_COPYPEN;
  std::uint32_t StretchMode = BLACKONWHITE;  // HALFTONE smooths
  std::uint32_t ArcDirection = AD_COUNTERCLOCKWISE;
  double MiterLimit = 10;
  double CurrentX = 0, CurrentY = 0;  // logical units
  std::shared_ptr<const TPaletteObject> Palette;  // none: the default palette
  std::shared_ptr<const TClip> Clip;  // none: only the destination clips
};

// EMF+ objects as the player draws with them.
using TPlusImage = std::shared_ptr<cairo_surface_t>;
// A region object's bytes, read when a clip record uses it.
struct TPlusRegion {
  std::vector<std::uint8_t> Bytes;
};
using TPlusObject = std::variant<std::monostate, TEmfPlusBrush, TEmfPlusPen, TEmfPlusPath, TEmfPlusFont,
                                 TEmfPlusStringFormat, TPlusImage, TPlusRegion>;

// The graphics state of the EMF+ records: the world transform to page units, the page unit and
// scale to reference-device pixels. EMF+ clips go into the device context's clip, which a saved
// state keeps in Clip.
struct TPlusState {
  cairo_matrix_t World{1, 0, 0, 1, 0, 0};
  std::uint32_t PageUnit = EMFPLUS_UNIT_PIXEL;
  double PageScale = 1;
  std::shared_ptr<const TClip> Clip;
};

struct TPlusContext {
  bool HeaderSeen = false;
  bool VideoDisplay = true;
  // Between a GetDC record, or a drawing record that drew nothing, and the next EMF+ record.
  bool DrawsGdi = false;
  double DpiX = 96, DpiY = 96;
  TPlusState State;
  std::vector<std::pair<std::uint32_t, TPlusState>> Saved;  // by stack index
  std::vector<TPlusObject> Objects = std::vector<TPlusObject>(EmfPlusObjectSlots);
  // An object continued over several records, gathered until it is whole.
  std::vector<std::uint8_t> Partial;
  std::uint32_t PartialTotal = 0;
  std::uint16_t PartialKey = 0;
};

class TPlayer {
public:
  // Draws through cr, which must target an image surface; the metafile's frame is mapped onto
  // dest, and nothing is drawn outside dest.
  // The target holds the rows from bandTop on of the picture that dest is given in.
  TPlayer(cairo_t* cr, const TEmfHeader& header, const TRect& dest, int bandTop = 0);
  ~TPlayer();
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  // Raises EInvalidGraphic (EMetafileError for fields outside the record) on faulty records.
  void Play(const TEmfRecord& r);
  // Set when cairo reached an error state that ends drawing.
  std::string FatalError() const;

private:
  // Mapping (emf_player.cpp).
  cairo_matrix_t PageMatrix() const;
  cairo_matrix_t LogicalToTarget() const;
  bool UseLogical(cairo_t* cr) const;  // false when the transform cannot draw
  void ModifyWorldTransform(const TXForm& xform, std::uint32_t mode);
  void SaveDC();
  void RestoreDC(std::int32_t relative);
  // Object table (emf_player_objects.cpp).
  void CreatePen(const TEmrCreatePen& r);
  void ExtCreatePen(const TEmrExtCreatePen& r);
  void CreateBrushIndirect(const TEmrCreateBrush& r);
  void CreatePatternBrush(const TEmrCreateDibBrush& r, bool monochrome);
  void CreateFont(const TEmrCreateFont& r);
  void CreatePalette(const TEmrCreatePalette& r);
  void SelectObject(std::uint32_t handle);
  void SelectPalette(std::uint32_t handle);
  void SelectStockObject(std::uint32_t number);
  // Geometry onto the path context, in logical units (emf_player_drawing.cpp).
  void BeginGeometry();
  void AddPoly(const TEmrPoly& r, bool closed, bool fromCurrent, bool bezier);
  void AddPolyPoly(const TEmrPolyPoly& r, bool closed);
  void AddPolyDraw(const TEmrPolyDraw& r);
  struct TBox {
    double Left, Top, Right, Bottom;
  };
  // A record's box, normalised, without its right and bottom pixel on the target: boxed shapes
  // exclude those edges, as a device draws them.
  TBox ExclusiveBox(const TRect& box) const;
  void AddRectangle(const TRect& box);
  void AddRoundRect(const TRect& box, double cornerW, double cornerH);
  void AddEllipse(const TRect& box);
  // An arc-to is connected to the current position.
  enum class TArcKind { akArc, akChord, akPie, akArcTo };
  void AddArc(const TEmrArc& r, TArcKind kind);
  void AddAngleArc(const TEmrAngleArc& r);
  void LineTo(double x, double y);
  void MoveTo(double x, double y);
  // Fills and strokes the geometry (unless a path bracket is open, which keeps collecting it).
  void Draw(bool fill, bool stroke);
  void DrawPath(bool fill, bool stroke);
  std::vector<cairo_path_data_t> TakeGeometry();
  void FillDevicePath(const std::vector<cairo_path_data_t>& path, const TBrushObject& brush);
  void StrokeDevicePath(const std::vector<cairo_path_data_t>& path);
  void SetBrushSource(cairo_t* cr, const TBrushObject& brush) const;
  void SetColor(cairo_t* cr, TColorRef color) const;
  void FillRegion(const TEmfRegion& region, const TBrushObject& brush);
  // EMR_FILLRGN: the region filled with the brush the record names.
  void FillRegionWith(const TEmrRegion& r);
  void SetPixel(const TEmrSetPixel& r);
  // Clipping (emf_player_clip.cpp).
  // Clips cr to the destination and the clip region, with an identity matrix moved by the
  // origin and no path; (originX, originY) is the target pixel at cr's top-left corner.
  void ApplyClip(cairo_t* cr, double originX = 0, double originY = 0) const;
  // To be called after clipping the target further than ApplyClip did.
  void ClipChangedOnTarget();
  void CombineClip(TClipElement element, std::uint32_t mode);
  // Makes elements the clip; a clip too complex for cairo becomes the pixel boxes it covers.
  void SetClip(std::vector<TClipElement> elements);
  // Pixels of the destination on the target, row by row from (Left, Top); set where inside.
  struct TPixelMask {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::uint8_t> Inside;
  };
  // The pixels that every element covers (by pixel centres).
  TPixelMask CoveredPixels(const std::vector<TClipElement>& elements) const;
  static TClipElement MaskBoxes(const TPixelMask& mask);
  // The clip (the intersection of its parts) united with, exclusive-or'ed with or without the
  // element, as pixel boxes.
  TClipElement CombinedPixels(const std::vector<TClipElement>& clip, const TClipElement& element,
                              std::uint32_t mode) const;
  void ClipRect(const TRect& rect, bool exclude);
  void ExtSelectClipRgn(const TEmrRegion& r);
  void OffsetClip(double dx, double dy);
  // Moves the clip by a distance in target pixels.
  void ShiftClip(double dx, double dy);
  TClipElement RegionElement(const TEmfRegion& region, bool deviceUnits) const;
  // Bitmaps (emf_player_bitmaps.cpp).
  // A DIB whose colour table holds indices into the selected palette (DIB_PAL_COLORS), or whose
  // table is shorter than its pixels need, gets a completed copy of its header in storage; other
  // DIBs come back unchanged.
  TByteView ResolvePaletteColors(TByteView info, std::uint32_t usage, std::vector<std::uint8_t>& storage) const;
  // The DIB of a record as a surface; null when the record carries none.
  std::shared_ptr<cairo_surface_t> RecordDIB(const TEmfDib& dib, std::uint32_t usage, bool keepAlpha) const;
  void BitBlt(const TEmrBitBlt& r);
  void StretchDIBits(const TEmrStretchDIBits& r);
  void SetDIBitsToDevice(const TEmrSetDIBitsToDevice& r);
  void AlphaBlend(const TEmrBitBlt& r);
  void TransparentBlt(const TEmrBitBlt& r);
  void GradientFill(const TEmrGradientFill& r);
  // Draws the source rectangle of the image into the logical destination rectangle with a
  // ternary raster operation.
  void Blit(cairo_surface_t* image, double sx, double sy, double sw, double sh,
            double dx, double dy, double dw, double dh, std::uint32_t rop);
  // The sampling of an image drawn stretch times its size through toTarget.
  void SetImageFilter(cairo_pattern_t* pattern, const cairo_matrix_t& toTarget, double stretch) const;
  void BlitWithAlpha(cairo_surface_t* image, double sx, double sy, double sw, double sh,
                     double dx, double dy, double dw, double dh, double alpha);
  // Text (emf_player_text.cpp).
  void ExtTextOut(const TEmrExtTextOut& r);
  // The record's characters; 8-bit ones in the code page of the selected font's character set.
  WideString RecordText(const TEmrExtTextOut& r) const;
  // Underline and strike-out of a laid-out text of the given advance; (x, y) is the shift of the
  // glyphs from the reference point and scale takes the font's pixels at an em of 1000 to cr.
  void PaintDecorations(cairo_t* cr, const TFont& shapingFont, bool underline, bool strikeOut, double x, double y,
                        double width, double scale);
  // Shaped text in the logical font drawn through space, whose origin is the start of the
  // baseline (y downwards), in the current source; advances (space units) as ExtTextOut takes them.
  void ShowShapedText(const WideString& text, const TFontObject& font, const cairo_matrix_t& space,
                      const std::vector<double>& advances, bool rightToLeft);
  // EMF+ records (emf_player_plus.cpp): state, objects, transforms, saved states and clipping.
  void PlayPlusComment(const TEmrComment& comment);
  // Plays one record; true when it is a drawing record that drew.
  bool PlayPlusRecord(const TEmfPlusRecord& r);
  void PlusObject(const TEmfPlusObjectRecord& r);
  void StorePlusObject(std::uint8_t id, TEmfPlusObjectType type, TByteView bytes);
  void PlusTransform(const TEmfPlusRecord& r);
  void PlusMultiply(const cairo_matrix_t& m, bool appends);
  void PlusSave(std::uint32_t index);
  void PlusRestore(std::uint32_t index);
  void PlusClip(TClipElement element, TEmfPlusCombineMode mode);
  void PlusClipRegion(const TEmfPlusSetClip& r);
  // The pixels of a region's node and its children.
  TPixelMask PlusRegionPixels(const TEmfPlusRegionNode& node);
  double PlusUnitPixels(std::uint32_t unit, bool vertical) const;
  // World units of the EMF+ records to target pixels.
  cairo_matrix_t PlusToTarget() const;
  template <typename T>
  const T* PlusObjectAt(std::uint32_t id) const {
    return id < FPlus.Objects.size() ? std::get_if<T>(&FPlus.Objects[id]) : nullptr;
  }
  // EMF+ drawing (emf_player_plus_drawing.cpp); each returns whether it drew.
  std::optional<TEmfPlusArgb> PlusBrushColor(const TEmfPlusBrushRef& ref) const;
  void SetPlusColor(cairo_t* cr, TEmfPlusArgb argb) const;
  // The path of figures in world units on FCr (under PlusToTarget).
  void AddPlusPath(const TEmfPlusPath& path);
  bool FillPlusPath(const TEmfPlusPath& path, const TEmfPlusBrushRef& brush);
  bool StrokePlusPath(const TEmfPlusPath& path, std::uint32_t penId);
  void StrokePlusCurrentPath(const TEmfPlusPen& pen);
  void PlusLineCaps(const TEmfPlusPath& path, const TEmfPlusPen& pen);
  bool PlusDrawImage(const TEmfPlusDrawImage& r);
  bool PlusDrawString(const TEmfPlusDrawString& r);
  bool PlusDrawDriverString(const TEmfPlusDrawDriverString& r);
  TFontObject PlusFont(const TEmfPlusFont& font, const cairo_matrix_t& toTarget, double& emTarget) const;

  cairo_t* FCr;
  cairo_surface_t* FPathSurface;
  cairo_t* FPathCr;  // collects geometry in target pixels
  TEmfHeader FHeader;
  TRect FDest;
  int FBandTop = 0;
  cairo_matrix_t FDeviceToTarget;
  double FDevicePerMmX = 96 / 25.4, FDevicePerMmY = 96 / 25.4;
  TDCState FState;
  std::vector<TDCState> FSaved;
  std::map<std::uint32_t, TGdiObject> FObjects;
  // The clip last handed to cairo on FCr, valid while FClipApplied.
  mutable std::shared_ptr<const TClip> FAppliedClip;
  mutable bool FClipApplied = false;
  bool FInPath = false;
  bool FPathReady = false;  // a closed bracket holds a path for the path records
  TPlusContext FPlus;
};

// The pixels of a DIB as a cairo surface (premultiplied ARGB); with keepAlpha the DIB's own
// alpha (assumed premultiplied, as alpha blending expects it) is kept, else every pixel is opaque.
std::shared_ptr<cairo_surface_t> SurfaceFromDIB(TByteView info, TByteView bits, bool keepAlpha);
std::shared_ptr<cairo_surface_t> SurfaceFromBitmap(TBitmap bitmap, bool keepAlpha);
std::shared_ptr<cairo_surface_t> WrapSurface(cairo_surface_t* surface);
// Rounds the current source's mapping from the picture's pixels to its own space to the 16.16
// fixed point that pixman samples with. Pixman rounds the mapping of each drawing, and a band's
// mapping adds the band's top row: rounded beforehand, a band samples where the whole does.
void SnapSourceToFixedPoint(cairo_t* cr);
// Adds a path copied from a cairo context, in the coordinates of cr's current matrix.
void AppendPath(cairo_t* cr, const std::vector<cairo_path_data_t>& path);
// cr's current path in device coordinates (the matrix is reset to identity).
std::vector<cairo_path_data_t> CopyDevicePath(cairo_t* cr);
// An axis-aligned rectangle as path data.
std::vector<cairo_path_data_t> RectanglePath(double left, double top, double right, double bottom);

}  // namespace emf_player

}  // namespace seitenwerk
