#pragma once
// TkvMetafileProcessor replays the records of an enhanced metafile as items of the engine's
// current page. It keeps the playback state that a device context would hold (mapping, world
// transform, selected objects, colours and modes, the object table) and appends items in record
// order; nothing is drawn here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/kvCstDocEng.h"
#include "platform/GraphicsObjects.h"
#include "platform/Set.h"

class TkvRecordView;

enum class TkvEMFAlignments {
  TA_NOUPDATECP, TA_UPDATECP, TA_LEFT, TA_RIGHT, TA_CENTER, TA_TOP, TA_BOTTOM, TA_BASELINE, TA_RTLREADING, TA_MASK
};
using TkvEMFAlignment = TSet<TkvEMFAlignments>;

// A logical point and size in 32-bit integers, as the records carry them.
struct TkvLogPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TkvLogPoint&) const = default;
};
struct TkvLogSize {
  std::int32_t cx = 1;
  std::int32_t cy = 1;
  bool operator==(const TkvLogSize&) const = default;
};

// World transform: x' = x·eM11 + y·eM21 + eDx, y' = x·eM12 + y·eM22 + eDy.
struct TkvXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  bool operator==(const TkvXForm&) const = default;
};
// A·B: applies A first, then B.
TkvXForm CombineTransform(const TkvXForm& a, const TkvXForm& b);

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
  TkvXForm FXForm;
  TkvLogSize FWinExtent;
  TkvLogSize FViewExtent;
  TkvLogPoint FWinOrg;
  TkvLogPoint FViewOrg;
  TkvEMFAlignment FTextAlign;
};

class TkvMetafileProcessor {
public:
  explicit TkvMetafileProcessor(TkvCustomDocumentEngine& ADocumentEngine);
  ~TkvMetafileProcessor();
  TkvMetafileProcessor(const TkvMetafileProcessor&) = delete;
  TkvMetafileProcessor& operator=(const TkvMetafileProcessor&) = delete;

  // Plays the bytes of an enhanced metafile with its origin at the native point (AStartX,
  // AStartY).
  void Execute(const std::vector<std::uint8_t>& AEnhancedMetafile, double AStartX, double AStartY);

  // Handles one record; the enumeration calls it in file order.
  void HandleRecord(const TkvRecordView& ARecord);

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
  TColor TextColor() const { return FTextColor; }
  TColor BKColor() const { return FBKColor; }
  const TkvXForm& XForm() const { return FXForm; }
  const TkvRect& ClipRect() const { return FClipRect; }
  bool IsClipRect() const { return FIsClipRect; }
  TkvLogPoint CurrentPathPoint() const { return FCurrentPathPoint; }
  int CurrentRecord() const { return FCurrentRecord; }
  const std::vector<std::unique_ptr<TkvGDIOBJ>>& ObjectTable() const { return FGDIOBJList; }
  std::size_t SavedStateCount() const { return FMetaState.size(); }

  bool FCombineCharsToSentence = false;

private:
  // Playback state and mapping.
  double NativeFactorX() const;
  double NativeFactorY() const;
  void DoHeader(const TkvRecordView& r);
  TkvPoint TransformPoint(double x, double y) const;
  // Device units per logical unit that the map mode gives (before the native factors).
  double ModeScaleX() const;
  double ModeScaleY() const;
  void UpdateMapFactors();
  static TColor ValidColor(std::uint32_t c);
  void DoSetWindowExtEx(const TkvRecordView& r);
  void DoSetWindowOrgEx(const TkvRecordView& r);
  void DoSetViewportExtEx(const TkvRecordView& r);
  void DoSetViewportOrgEx(const TkvRecordView& r);
  void DoScaleViewportExtEx(const TkvRecordView& r);
  void DoScaleWindowExtEx(const TkvRecordView& r);
  void DoSetMapMode(const TkvRecordView& r);
  void DoSetWorldTransform(const TkvRecordView& r);
  void DoModifyWorldTransform(const TkvRecordView& r);
  void DoMoveToEx(const TkvRecordView& r);
  void DoSimpleState(const TkvRecordView& r);
  void DoSaveDC();
  void DoRestoreDC(const TkvRecordView& r);
  void DoEOF();

  // Object table.
  void PutEntry(std::uint32_t ih, std::unique_ptr<TkvGDIOBJ> entry);
  void SelectStockObject(std::uint32_t n);
  static std::optional<TBrush> StockBrush(std::uint32_t n);
  void DoCreatePen(const TkvRecordView& r);
  void DoExtCreatePen(const TkvRecordView& r);
  void DoCreateBrushIndirect(const TkvRecordView& r);
  void DoCreatePalette(const TkvRecordView& r);
  void DoSelectObject(const TkvRecordView& r);
  void DoSelectPalette(const TkvRecordView& r);
  void DoDeleteObject(const TkvRecordView& r);
  TkvGDIOBJ* TableEntry(std::uint32_t ih) const;

  // Drawing records.
  TkvPoint NativePoint(double x, double y) const;
  void AppendItem(std::unique_ptr<TkvDocumentItem> item);
  TkvShapeItem& AppendShape(TkvShapeType type, TkvPoints points);
  void MoveCurrentPosition(TkvLogPoint p);
  void DoPoly(const TkvRecordView& r, TkvShapeType type, bool fromCurrentPosition, bool points16);
  void DoPolyPolyline(const TkvRecordView& r, bool points16);
  void DoPolyPolygon(const TkvRecordView& r, bool points16);
  void DoPolyDraw16(const TkvRecordView& r);
  void DoLineTo(const TkvRecordView& r);
  void DoBox(const TkvRecordView& r, TkvShapeType type);
  void DoRoundRect(const TkvRecordView& r);
  void DoArcLike(const TkvRecordView& r, TkvShapeType type);
  void DoFillRgn(const TkvRecordView& r);

  // Paths and clipping.
  void DoPathRecord(const TkvRecordView& r, TkvPathOperation operation);
  void DoIntersectClipRect(const TkvRecordView& r);
  void DoExtSelectClipRgn(const TkvRecordView& r);
  void AppendClipRestore();

  TkvCustomDocumentEngine& FEngine;
  double FStartX = 0;
  double FStartY = 0;
  std::uint32_t FROP2 = 0;
  std::uint32_t FStretchMode = 0;
  std::uint32_t FICMMode = 0;
  std::uint32_t FPolyFillMode = 0;
  TColor FBKColor = clWhite;
  std::uint32_t FMapMode = 0;
  float FMiterLimit = 10.0f;
  std::unique_ptr<TkvFont> FCurrentFont;
  std::unique_ptr<TBrush> FCurrentBrush;
  std::unique_ptr<TPen> FCurrentPen;
  std::unique_ptr<TkvPalette> FCurrentPalette;
  TkvEMFAlignment FTextAlignment{TkvEMFAlignments::TA_LEFT};
  TColor FTextColor = 0;
  TkvLogPoint FCurrentPathPoint;
  double FUpdatePathX = 0;
  std::uint8_t FBKMode = 2;
  TkvRect FStretchBltRect;
  int FJustProcessedTextItem = 0;
  bool FFontStyleChanged = false;
  TkvRect FClipRect;
  std::uint8_t FJustCompletedPath = 0;
  bool FInPath = false;
  bool FJustProcessedStretchBltShape = false;
  int FSymbolCharsetFontIdx = -1;
  int FCurrentRecord = 0;
  std::vector<std::unique_ptr<TkvGDIOBJ>> FGDIOBJList;
  TkvGDIOBJ* FGDIOBJ = nullptr;
  bool FProcessText = false;
  bool FProcessImage = false;
  bool FProcessShape = false;
  bool FIsClipRect = false;
  bool FIsIntersectClipRect = false;
  bool FIsWindowsExt = false;
  TkvEOFItem* FEOFItem = nullptr;
  TkvPolyShapeItem* FPolyShapeItem = nullptr;
  TkvShapeItem* FShapeItem = nullptr;
  TkvClipItem* FClipItem = nullptr;
  TkvPolyPolygonItem* FPolyPolygonItem = nullptr;
  TkvPathItem* FPathItem = nullptr;
  TkvPolyDrawItem* FPolyDrawItem = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  TkvXForm FXForm;
  // Saved states under their key text, searched front to back.
  std::vector<std::pair<std::string, std::unique_ptr<TkvMetaState>>> FMetaState;
  TkvLogPoint FViewPortOrigin;
  TkvLogSize FViewPortExtent;
  TkvLogPoint FWindowOrigin;
  TkvLogSize FWindowExtent;
  double FMapMXmul = 1.0;
  double FMapMYmul = 1.0;
  // Screen pixels per device unit of the metafile's reference device (from its header).
  double FDeviceFactorX = 1.0;
  double FDeviceFactorY = 1.0;
};
