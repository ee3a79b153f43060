#pragma once
// Document items: self-contained snapshots of one drawing or text call, in native units and
// already offset into the page. Each owns copies of the attributes it was created with.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DocumentTypes.h"
#include "engine/SettingsObjects.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"

namespace seitenwerk {

class TkvCustomDocumentEngine;

// The class of an item, for the render loop's dispatch: one virtual call where a chain of casts
// would test every class in turn. A class derived from an item class keeps its base's kind.
enum class TkvItemKind {
  ikOther, ikText, ikTextBox, ikImage, ikImageStream, ikShape, ikPolyShape, ikPolyPolygon, ikPolyDraw,
  ikClip, ikPath, ikEOF, ikTable, ikParagraph
};

class TkvDocumentItem {
public:
  virtual ~TkvDocumentItem() = default;
  virtual TkvItemKind Kind() const { return TkvItemKind::ikOther; }
};

class TkvTextItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikText; }
  double X() const { return FX; }
  void SetX(double value) { FX = value; }
  double Y() const { return FY; }
  void SetY(double value) { FY = value; }
  TWideStringList& Lines() { return FLines; }
  const TWideStringList& Lines() const { return FLines; }
  int RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(int value) { FRotationAngle = value; }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value) { FFont.Assign(value); }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TkvTextEffects& TextEffects() { return FTextEffects; }
  const TkvTextEffects& TextEffects() const { return FTextEffects; }
  void SetTextEffects(const TkvTextEffects& value) { FTextEffects.Assign(value); }
  bool IsClipRect() const { return FIsClipRect; }
  // Switching clipping off also forgets the clip rectangle.
  void SetIsClipRect(bool value);
  const TkvRect& ClipRect() const { return FClipRect; }
  void SetClipRect(const TkvRect& value) { FClipRect = value; }
  TkvHAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TkvHAlignment value) { FAlignment = value; }
  bool IsFromMetafile() const { return FIsFromMetafile; }
  void SetIsFromMetafile(bool value) { FIsFromMetafile = value; }
  bool IsWideString() const { return FIsWideString; }
  void SetIsWideString(bool value) { FIsWideString = value; }
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode value) { FBiDiMode = value; }

  // Per-character advances in native units; empty means natural spacing.
  std::vector<double> FCharSpaceArray;

private:
  double FX = 0;
  double FY = 0;
  TWideStringList FLines;
  int FRotationAngle = 0;
  TFont FFont;
  TBrush FBrush;
  TkvTextEffects FTextEffects;
  bool FIsClipRect = false;
  TkvRect FClipRect;
  TkvHAlignment FAlignment = TkvHAlignment::haLeft;
  bool FIsFromMetafile = false;
  bool FIsWideString = false;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
};

class TkvTextBoxItem : public TkvTextItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikTextBox; }
  double BoxWidth() const { return FBoxWidth; }
  void SetBoxWidth(double value) { FBoxWidth = value; }
  double Boxheight() const { return FBoxHeight; }
  void SetBoxheight(double value) { FBoxHeight = value; }
  TkvFrame& Frame() { return FFrame; }
  const TkvFrame& Frame() const { return FFrame; }
  void SetFrame(const TkvFrame& value) { FFrame.Assign(value); }
  TkvHAlignment HAlign() const { return FHAlign; }
  void SetHAlign(TkvHAlignment value) { FHAlign = value; }
  TkvVAlignment VAlign() const { return FVAlign; }
  void SetVAlign(TkvVAlignment value) { FVAlign = value; }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }

private:
  double FBoxWidth = 0;
  double FBoxHeight = 0;
  TkvFrame FFrame;
  TkvHAlignment FHAlign = TkvHAlignment::haLeft;
  TkvVAlignment FVAlign = TkvVAlignment::vaTop;
  TPen FPen;
};

class TkvImageItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikImage; }
  TkvImageItem() = default;
  // Takes the rectangle normalised: X, Y its smaller corner, Width and Height its extent.
  explicit TkvImageItem(const TkvRect& rect);

  double X() const { return FX; }
  void SetX(double value) { FX = value; }
  double Y() const { return FY; }
  void SetY(double value) { FY = value; }
  double Width() const { return FWidth; }
  void SetWidth(double value) { FWidth = value; }
  double Height() const { return FHeight; }
  void SetHeight(double value) { FHeight = value; }
  int IndexNo() const { return FIndexNo; }
  void SetIndexNo(int value) { FIndexNo = value; }
  TkvFrame& Frame() { return FFrame; }
  const TkvFrame& Frame() const { return FFrame; }
  void SetFrame(const TkvFrame& value) { FFrame.Assign(value); }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TkvImageSettings& Settings() { return FSettings; }
  const TkvImageSettings& Settings() const { return FSettings; }
  void SetSettings(const TkvImageSettings& value) { FSettings.Assign(value); }
  const TkvRect& DisplayRect() const { return FDisplayRect; }
  void SetDisplayRect(const TkvRect& value) { FDisplayRect = value; }

private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  int FIndexNo = 0;
  TkvFrame FFrame;
  TPen FPen;
  TBrush FBrush;
  TkvImageSettings FSettings;
  TkvRect FDisplayRect;
};

// An image whose encoded JPEG data goes to the output unchanged.
class TkvImageStream : public TkvImageItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikImageStream; }
  using TkvImageItem::TkvImageItem;

  TMemoryStream& Stream() { return FStream; }
  const TMemoryStream& Stream() const { return FStream; }
  int ImageWidth() const { return FImageWidth; }
  void SetImageWidth(int value) { FImageWidth = value; }
  int ImageHeight() const { return FImageHeight; }
  void SetImageHeight(int value) { FImageHeight = value; }

private:
  TMemoryStream FStream;
  int FImageWidth = 0;
  int FImageHeight = 0;
};

class TkvShapeItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikShape; }
  // Only a filled shape has a brush.
  TkvShapeItem(bool isFill, TkvShapeType shapeType);

  // Null for an unfilled shape.
  TBrush* Brush() { return FBrush.get(); }
  const TBrush* Brush() const { return FBrush.get(); }
  // Copies into the item's brush; an unfilled shape has none to copy into.
  void SetBrush(const TBrush& value);
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  TkvShapeType ShapeType() const { return FShapeType; }
  void SetShapeType(TkvShapeType value) { FShapeType = value; }
  TkvPoints& GetPoints() { return FPoints; }
  const TkvPoints& GetPoints() const { return FPoints; }
  // Copies the points; NoPoints becomes their number.
  void SetPoints(const TkvPoints& points);
  void SetPoints(TkvPoints&& points);
  int NoPoints() const { return FNoPoints; }
  TkvPenJoinStyle PenJoinStyle() const { return FPenJoinStyle; }
  void SetPenJoinStyle(TkvPenJoinStyle value) { FPenJoinStyle = value; }
  TkvPenCapStyle PenCapStyle() const { return FPenCapStyle; }
  void SetPenCapStyle(TkvPenCapStyle value) { FPenCapStyle = value; }

private:
  std::unique_ptr<TBrush> FBrush;
  TPen FPen;
  TkvShapeType FShapeType;
  TkvPoints FPoints;
  int FNoPoints = 0;
  TkvPenJoinStyle FPenJoinStyle = TkvPenJoinStyle::pjsNone;
  TkvPenCapStyle FPenCapStyle = TkvPenCapStyle::pcsNone;
};

// Several polygons or several polylines drawn as one shape.
class TkvPolyShapeItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikPolyShape; }
  std::vector<std::unique_ptr<TkvShapeItem>>& Shapes() { return FShapes; }
  const std::vector<std::unique_ptr<TkvShapeItem>>& Shapes() const { return FShapes; }
  bool FillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool value) { FFillAlternate = value; }

private:
  std::vector<std::unique_ptr<TkvShapeItem>> FShapes;
  bool FFillAlternate = false;
};

class TkvPolyPolygonItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikPolyPolygon; }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  int NoPoly() const { return FNoPoly; }
  void SetNoPoly(int value) { FNoPoly = value; }
  bool FillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool value) { FFillAlternate = value; }
  // Sizes FNoPoints to NoPoly + 1 entries.
  void SetNoPoints();
  // Sizes FPoints to the total in FNoPoints[0].
  void SetPoints();

  // Entry 0: the total number of points; entry i: the points of polygon i.
  std::vector<int> FNoPoints;
  // The polygons' points one after another.
  std::vector<TkvPoint> FPoints;

private:
  TBrush FBrush;
  TPen FPen;
  int FNoPoly = 0;
  bool FFillAlternate = false;
};

class TkvPolyDrawItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikPolyDraw; }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  // Sizes FOperations and FPoints to FNoPoints entries.
  void SetPoints();

  int FNoPoints = 0;
  // Each point's type as the platform's poly-draw call takes it (move-to, line-to, Bezier-to,
  // optionally with close-figure).
  std::vector<std::uint8_t> FOperations;
  std::vector<TkvPoint> FPoints;

private:
  TBrush FBrush;
  TPen FPen;
};

// An integer rectangle in native units.
struct TkvIntRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TkvIntRect&) const = default;
};

class TkvClipItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikClip; }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  // False: clip to the rectangles; True: restore the clipping before the earlier clip items.
  bool Restore() const { return FRestore; }
  void SetRestore(bool value) { FRestore = value; }
  int NoRects() const { return FNoRects; }
  // The platform's region-combine mode.
  std::uint32_t Mode() const { return FMode; }
  void SetMode(std::uint32_t value) { FMode = value; }
  // Sets NoRects and sizes FClipRects to it.
  void SetRects(int count);
  // Raises EListError for an index outside the rectangles.
  const TkvIntRect& GetRects(int index) const;

  std::vector<TkvIntRect> FClipRects;

private:
  TBrush FBrush;
  TPen FPen;
  bool FRestore = false;
  int FNoRects = 0;
  std::uint32_t FMode = 0;
};

// Brackets and operations of a path; the path's points arrive as ordinary shape items.
class TkvPathItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikPath; }
  // Null until set.
  const TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(const TBrush& value);
  const TPen* Pen() const { return FPen.get(); }
  void SetPen(const TPen& value);
  TkvPathOperation PathOperation() const { return FPathOperation; }
  void SetPathOperation(TkvPathOperation value) { FPathOperation = value; }
  std::uint32_t Mode() const { return FMode; }
  void SetMode(std::uint32_t value) { FMode = value; }
  bool FillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool value) { FFillAlternate = value; }

private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  TkvPathOperation FPathOperation = TkvPathOperation::poBeginPath;
  std::uint32_t FMode = 0;
  bool FFillAlternate = false;
};

// Marks the end of a translated metafile.
class TkvEOFItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikEOF; }
  bool Status() const { return FStatus; }
  void SetStatus(bool value) { FStatus = value; }

private:
  bool FStatus = false;
};

class TkvColumn {
public:
  using TkvWidthChange = std::function<void(double& Width)>;

  double Width() const { return FWidth; }
  // Stores the width, then lets Onchange adjust the stored value.
  void SetWidth(double value);
  TkvHAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TkvHAlignment value) { FAlignment = value; }
  const WideString& Title() const { return FTitle; }
  void SetTitle(const WideString& value) { FTitle = value; }
  const TkvWidthChange& Onchange() const { return FOnchange; }
  void SetOnchange(TkvWidthChange handler) { FOnchange = std::move(handler); }

private:
  double FWidth = 0;
  TkvHAlignment FAlignment = TkvHAlignment::haLeft;
  WideString FTitle;
  TkvWidthChange FOnchange;
};

class TkvTableItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikTable; }
  TkvTableItem(int columnCount, TkvCustomDocumentEngine* parent);

  TkvCustomDocumentEngine* Parent() const { return FParent; }
  double X() const { return FX; }
  void SetX(double value) { FX = value; }
  double Y() const { return FY; }
  void SetY(double value) { FY = value; }
  // Index of the last row; −1 before the first.
  int RowCount() const { return FRowCount; }
  void SetRowCount(int value) { FRowCount = value; }
  int ColCount() const { return FColCount; }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value) { FFont.Assign(value); }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  std::vector<int>& RowHeights() { return FRowHeights; }
  const std::vector<int>& RowHeights() const { return FRowHeights; }
  std::vector<std::unique_ptr<TkvColumn>>& Columns() { return FColumns; }
  const std::vector<std::unique_ptr<TkvColumn>>& Columns() const { return FColumns; }
  // The cell items of each row.
  std::vector<std::vector<std::unique_ptr<TkvDocumentItem>>>& RowItemsList() { return FRowItemsList; }
  const std::vector<std::vector<std::unique_ptr<TkvDocumentItem>>>& RowItemsList() const { return FRowItemsList; }
  TkvTableSettings& Settings() { return FSettings; }
  const TkvTableSettings& Settings() const { return FSettings; }
  void SetSettings(const TkvTableSettings& value) { FSettings.Assign(value); }
  double MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(double value) { FMaxWidth = value; }
  double MaxHeight() const { return FMaxHeight; }
  void SetMaxHeight(double value) { FMaxHeight = value; }
  TkvTextEffects& TextEffects() { return FTextEffects; }
  void SetTextEffects(const TkvTextEffects& value) { FTextEffects.Assign(value); }

  // The table's native height: the title (when enabled) and every row.
  double CalculateRowHeight() const;

private:
  TkvCustomDocumentEngine* FParent;
  double FX = 0;
  double FY = 0;
  int FRowCount = -1;
  int FColCount;
  TFont FFont;
  TBrush FBrush;
  TPen FPen;
  std::vector<int> FRowHeights;
  std::vector<std::unique_ptr<TkvColumn>> FColumns;
  std::vector<std::vector<std::unique_ptr<TkvDocumentItem>>> FRowItemsList;
  TkvTableSettings FSettings;
  double FMaxWidth = 0;
  double FMaxHeight = 0;
  TkvTextEffects FTextEffects;
};

class TkvParagraphItem : public TkvDocumentItem {
public:
  TkvItemKind Kind() const override { return TkvItemKind::ikParagraph; }
  double X() const { return FX; }
  void SetX(double value) { FX = value; }
  double Y() const { return FY; }
  void SetY(double value) { FY = value; }
  double Width() const { return FWidth; }
  void SetWidth(double value) { FWidth = value; }
  double Height() const { return FHeight; }
  void SetHeight(double value) { FHeight = value; }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value) { FFont.Assign(value); }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TWideStringList& Lines() { return FLines; }
  const TWideStringList& Lines() const { return FLines; }
  TkvTextFormatting& Settings() { return FSettings; }
  const TkvTextFormatting& Settings() const { return FSettings; }
  void SetSettings(const TkvTextFormatting& value) { FSettings.Assign(value); }
  TkvTextEffects& TextEffects() { return FTextEffects; }
  const TkvTextEffects& TextEffects() const { return FTextEffects; }
  void SetTextEffects(const TkvTextEffects& value) { FTextEffects.Assign(value); }

private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  TFont FFont;
  TBrush FBrush;
  TWideStringList FLines;
  TkvTextFormatting FSettings;
  TkvTextEffects FTextEffects;
};

// A band's items in render order. The band owns every item it lists except tables: a table may
// stand on several pages, so the engine owns it and frees it with the last page it ends on.
class TkvBandItem {
public:
  virtual ~TkvBandItem() = default;
  TList<TkvDocumentItem>& DocumentItems() { return FDocumentItems; }
  TList<TkvDocumentItem>& TextItems() { return FTextItems; }
  double OffsetY() const { return FOffsetY; }
  void SetOffsetY(double value) { FOffsetY = value; }

  // Lists the item at the end of the text list or the document list and takes it over.
  TkvDocumentItem* AddOwnedItem(std::unique_ptr<TkvDocumentItem> item, bool toTextList);
  // Empties both lists and frees the items the band owns.
  void FreeOwnedItems();

private:
  TList<TkvDocumentItem> FDocumentItems;
  TList<TkvDocumentItem> FTextItems;
  std::vector<std::unique_ptr<TkvDocumentItem>> FOwnedItems;
  double FOffsetY = 0;
};

// One page: its items and its own copy of the page settings, in native units.
class TkvPageItem : public TkvBandItem {
public:
  explicit TkvPageItem(TkvCustomDocumentEngine* parent) : FParent(parent) {}
  TkvCustomDocumentEngine* Parent() const { return FParent; }
  TkvPageSettings& Settings() { return FSettings; }
  const TkvPageSettings& Settings() const { return FSettings; }

private:
  TkvCustomDocumentEngine* FParent;
  TkvPageSettings FSettings;
};

// An outline entry.
class TkvTOCItem {
public:
  const WideString& Title() const { return FTitle; }
  void SetTitle(const WideString& value) { FTitle = value; }
  int PageNumber() const { return FPageNumber; }
  void SetPageNumber(int value) { FPageNumber = value; }
  // Index of the parent entry; −1 for a top-level entry.
  int ParentNode() const { return FParentNode; }
  void SetParentNode(int value) { FParentNode = value; }
  double X() const { return FX; }
  void SetX(double value) { FX = value; }
  double Y() const { return FY; }
  void SetY(double value) { FY = value; }
  const std::string& URL() const { return FURL; }
  void SetURL(const std::string& value) { FURL = value; }

private:
  WideString FTitle;
  int FPageNumber = 0;
  int FParentNode = -1;
  double FX = 0;
  double FY = 0;
  std::string FURL;
};

}  // namespace seitenwerk
