#pragma once
// The device-independent document engine: settings and units, the page model, the document
// lifecycle and the rendering interface that output back ends override. Drawing and text calls
// only append items to the current page; pages are rendered by walking their items.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DocumentItems.h"
#include "engine/DocumentTypes.h"
#include "engine/SettingsObjects.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Geometry.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/Unicode.h"
#include "platform/imaging/Graphic.h"
#include "platform/pictures/Metafile.h"
#include "platform/text/RtfReader.h"
#include "platform/text/TextMeasurement.h"

namespace seitenwerk {

// The largest picture a back end draws band by band, in bytes of its rows at the item's pixel
// format: a whole bitmap stops at MaxBitmapBytes, a banded picture only here.
constexpr std::int64_t MaxBandedImageBytes = std::int64_t{2} << 30;

class TBitmap;
class TMetafileCanvas;
class TkvCustomDocumentEngine;

// A component with the two informational texts every engine component publishes.
class TkvBaseComponent {
public:
  virtual ~TkvBaseComponent() = default;
  // Both read as empty and ignore writes.
  WideString About() const { return {}; }
  void SetAbout(const WideString&) {}
  WideString Version() const { return {}; }
  void SetVersion(const WideString&) {}
};

// A modal dialog in which a user edits an engine's settings before a document starts.
class TkvSetupDialog : public TkvBaseComponent {
public:
  TkvSetupDialog() = default;
  // Engines that use the dialog forget it.
  ~TkvSetupDialog() override;
  TkvSetupDialog(const TkvSetupDialog&) = delete;
  TkvSetupDialog& operator=(const TkvSetupDialog&) = delete;

  // The engine being set up; set only while BeginDoc shows the dialog.
  TkvCustomDocumentEngine* Engine() const { return FEngine; }
  virtual TModalResult ShowModal() = 0;

private:
  friend class TkvCustomDocumentEngine;
  TkvCustomDocumentEngine* FEngine = nullptr;
  std::vector<TkvCustomDocumentEngine*> FUsers;
};

// One image resource: an engine-owned copy of a graphic, or a stream that belongs to an
// image-stream item. Both are empty once the resource was freed or detached.
struct TkvImageResource {
  std::unique_ptr<TGraphic> Graphic;
  TMemoryStream* Stream = nullptr;
};

// The drawing attributes and settings saved by SaveEngineState.
struct TkvEngineState {
  TFont Font;
  TPen Pen;
  TBrush Brush;
  TkvImageSettings ImageSettings;
  TkvTextFormatting TextFormatting;
  TkvTableSettings TableSettings;
  TkvPageSettings Page;
  TkvTextEffects TextEffects;
};

class TkvCustomDocumentEngine : public TkvBaseComponent {
public:
  using TNotifyEvent = std::function<void(TkvCustomDocumentEngine& Sender)>;
  using TErrorMessageEvent = std::function<void(TkvCustomDocumentEngine& Sender, const Exception& AException)>;
  using TCalcVariablesEvent =
      std::function<void(TkvCustomDocumentEngine& Sender, const WideString& Variable, WideString& Value)>;
  using TCellDrawEvent = std::function<void(TkvCustomDocumentEngine& Sender, int Row, int Column, TPen& Pen,
                                            TBrush& Brush, TFont& Font, TkvFrame& Frame, TkvHAlignment& Align)>;

  TkvCustomDocumentEngine();
  ~TkvCustomDocumentEngine() override;
  TkvCustomDocumentEngine(const TkvCustomDocumentEngine&) = delete;
  TkvCustomDocumentEngine& operator=(const TkvCustomDocumentEngine&) = delete;

  // ---- Public operations, in slot order ----

  // Document lifecycle.
  virtual void BeginDoc();
  virtual void EndDoc();
  virtual void NewPage();

  // Text, image, shape, paragraph, table, metafile and band operations.

  // Text. Positions are in the measurement unit, relative to the band's top-left corner; an
  // anchor outside the band drops the call. Placeholders ("<%Pg#%>" …) stay in page-variable
  // form until the back end renders the item. Outside a document, without ckText or with irText
  // excluded from ItemsToRender they do nothing.

  // One item per run of equally styled text; "<B>", "<I>", "<U>", "<S>" and their closing tags
  // switch the engine font's styles, "//" is a slash and "/" makes the next "<" or ">" literal.
  virtual void HTMLTextOut(double X, double Y, const WideString& HTMLText);
  // One item per character, each a text height further along the rotated vertical.
  virtual void TextOutV(double X, double Y, const WideString& Text, bool TopDown);
  virtual void TextOut(double X, double Y, const WideString& Text);
  // Text into a cell of the open table's last row.
  virtual void TextOut(int ColumnNo, const WideString& Text);
  // Text into the open paragraph; returns the height left in its band (measurement unit).
  virtual double TextOut(const WideString& Text);
  // A line clipped to Rect (page coordinates in the measurement unit).
  virtual void TextRect(const TkvRect& Rect, double X, double Y, const WideString& Text);
  // Word-wrapped text in a framed box.
  virtual void TextBox(const TkvRect& TextRect, const WideString& Text, TkvHAlignment HAlignment,
                       TkvVAlignment VAlignment);
  // Degrees for later text items, kept below 360 in magnitude with the sign given.
  virtual void SetTextRotation(int Angle);
  virtual void SetTextAlignment(TkvHAlignment value);
  // Rich text laid out in a page rectangle (measurement unit) from character StartPos up to
  // EndPos (−1: the end), on the rectangle filled with BackgroundColor unless that is white;
  // what does not fit continues in the same rectangle on new pages. Needs an open document.
  virtual void DrawRichText(const TRichTextDocument& RichEdit, double ALeft, double ATop, double ARight,
                            double ABottom, int StartPos, int EndPos, TColor BackgroundColor);
  // The same for an RTF file or a whole RTF stream (read from its start). A file or stream that
  // cannot be read raises the stream's error, bytes that are no RTF ERichTextError.
  virtual void ExportRichText(const std::string& FilePath, double ALeft, double ATop, double ARight,
                              double ABottom, int StartPos, int EndPos, TColor BackgroundColor);
  virtual void ExportRichText(TStream& FileStream, double ALeft, double ATop, double ARight, double ABottom,
                              int StartPos, int EndPos, TColor BackgroundColor);
  // Extent of a text in the engine font, in the measurement unit; an empty text is 0 wide and
  // as high as a blank.
  double TextWidth(const WideString& Text);
  double TextHeight(const WideString& Text);

  // Encoded JPEG data placed unchanged: from a stream (rewound and copied) with its pixel size,
  // or from a graphic's own saved form. Neither is kept.
  virtual void DrawJPEGDirect(const TkvRect& ARect, int AImagePixelWidth, int AImagePixelHeight, TStream& AStream);
  virtual void DrawJPEGDirect(const TkvRect& ImageRect, const TGraphic& AGraphic);
  // A copy of the graphic at a point, sized from its pixels and the input resolution.
  virtual void DrawImage(double X, double Y, const TGraphic& AGraphic);
  // A copy of the graphic fitted to a rectangle by the image settings.
  virtual void DrawImage(const TkvRect& ImageRect, const TGraphic& AGraphic);
  // An image resource registered before, fitted to a rectangle.
  virtual void DrawImage(const TkvRect& ImageRect, int Index);
  // A copy of the graphic in a cell of the open table's last row.
  virtual void DrawImage(int ColumnNo, double Width, double Height, const TGraphic& AGraphic);
  // Registers a copy and keeps image resources for the rest of the document; −1 when refused.
  virtual int AddImageAsResource(const TGraphic& AGraphic);
  // Copies the graphic into the image resources and returns its index; −1 outside a document
  // or without the image capability. A graphic that cannot be copied raises
  // EUnsupportedGraphics (or goes to OnErrorMessage, returning −1).
  virtual int RegisterImage(const TGraphic& AGraphic, bool AsResource);

  // Paragraphs: text poured into the band below the running position, continued on new pages.
  virtual void BeginPara();
  virtual void EndPara();

  // Tables. BeginTable returns the columns to set widths (native units), alignments and titles
  // on, or null; NewRow returns the band height left below the new row (measurement unit), −1
  // without an open table.
  virtual std::vector<std::unique_ptr<TkvColumn>>* BeginTable(double X, double Y, int NoColumns);
  virtual double NewRow(double Height);
  virtual double NewRow();
  virtual void EndTable();

  // Bands: between Begin and End every call adds to that band, which is rendered with every page.
  virtual void BeginHeader();
  virtual void EndHeader();
  virtual void ClearHeader();
  virtual void BeginFooter();
  virtual void EndFooter();
  virtual void ClearFooter();
  virtual void BeginWaterMark();
  virtual void EndWaterMark();
  virtual void ClearWaterMark();
  virtual void BeginStamp();
  virtual void EndStamp();
  virtual void ClearStamp();

  // Shapes. Coordinates are in the measurement unit, relative to the band's top-left corner;
  // each call snapshots Pen (and, when IsFill, Brush) into a new shape item. Outside a document,
  // without ckShape or with irShape excluded from ItemsToRender they do nothing.
  virtual void Line(double X1, double Y1, double X2, double Y2);
  virtual void Rectangle(double X1, double Y1, double X2, double Y2, bool IsFill);
  // X3, Y3: width and height of the corner ellipse.
  virtual void RoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3, bool IsFill);
  virtual void Ellipse(double X1, double Y1, double X2, double Y2, bool IsFill);
  virtual void Polygon(const TkvPoints& Points, bool IsFill);
  virtual void PolyLine(const TkvPoints& Points);
  // The box (X1, Y1)–(X2, Y2); the arc runs counter-clockwise from the radial through (X3, Y3)
  // to the radial through (X4, Y4).
  virtual void Arc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4);
  virtual void Pie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                   bool IsFill);
  virtual void Chord(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                     bool IsFill);
  // The start point, then three points per curve.
  virtual void PolyBezier(const TkvPoints& Points);

  // Metafiles translated into page items now: at the band's top-left corner, or at X, Y in the
  // measurement unit. With a rectangle the metafile is stretched onto the page canvas and
  // translated with it at the next page change.
  virtual void PlayMetafile(TMetafile& Metafile);
  virtual void PlayMetafile(const TkvRect& DestRect, TMetafile& Metafile);
  virtual void PlayMetafile(double X, double Y, TMetafile& Metafile);

  // Engine states.
  // Returns the index of the saved state, or −1 outside a document.
  virtual int SaveEngineState();
  // −1 restores the most recent state; other invalid indices raise EInvalidEngineState.
  virtual void RestoreEngineState(int Index);
  virtual void ClearEngineStates();
  // Makes an earlier page current (only without ProcessAfterEachPage); raises EInvalidPageNumber.
  virtual void SetWorkingPage(int PageNo);

  // ---- Pages ----

  // The page at a 0-based index of the open document; null once it was rendered and freed.
  TkvPageItem* GetPages(int Index) const;
  int CurrentPage() const { return FCurrentPage; }
  int PageCount() const { return FPageCount; }
  // Whether PagesToRender selects the page.
  bool IsPageToRender(int PageNo) const;

  // ---- For translators that turn other drawings into items (the metafile processor) ----

  // Appends an item, taking ownership, to the current page's or open band's list. Returns it, or
  // null outside a document (the item is freed then).
  TkvDocumentItem* AddDocumentItem(std::unique_ptr<TkvDocumentItem> item);
  // The last item of the document list new items go to; null when it is empty or outside a
  // document. Transfers that continue the image before them look at it.
  TkvDocumentItem* LastDocumentItem() const;
  // The resource at an index, or null outside the list.
  const TkvImageResource* GetImageResource(int Index) const;
  // Append a resource and return its index.
  int AddImageResource(std::unique_ptr<TGraphic> graphic);
  // Replaces the graphic of a resource; an index outside the list does nothing.
  void SetImageResource(int Index, std::unique_ptr<TGraphic> graphic);
  const TkvRect& BandRect() const { return FBandRect; }
  double UnitToNativeX(double X) const;
  double UnitToNativeY(double Y) const;

  // ---- Properties ----

  // Stored without the default extension; writes are ignored while a document is open.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& value);
  const std::string& FileExtension() const { return FFileExtension; }
  void SetFileExtension(const std::string& value) { FFileExtension = value; }
  const WideString& FileDescription() const { return FDescription; }
  void SetFileDescription(const WideString& value) { FDescription = value; }
  TkvUnitType MeasurementUnit() const { return FMeasurementUnit; }
  void SetMeasurementUnit(TkvUnitType value);
  double NativeConversionFactor() const { return FNativeConversionFactor; }
  int InputXRes() const { return FInputXRes; }
  // Resolutions below 1 are ignored: they would make pixel input infinite.
  void SetInputXRes(int value);
  int InputYRes() const { return FInputYRes; }
  void SetInputYRes(int value);
  TkvReferencePoint ReferencePoint() const { return FReferencePoint; }
  void SetReferencePoint(TkvReferencePoint value);
  TkvItemsToRender ItemsToRender() const { return FItemsToRender; }
  void SetItemsToRender(TkvItemsToRender value) { FItemsToRender = value; }
  const std::string& PagesToRender() const { return FPagesToRender; }
  void SetPagesToRender(const std::string& value) { FPagesToRender = value; }
  bool AutoPaginate() const { return FIsAutoPaginate; }
  void SetAutoPaginate(bool value) { FIsAutoPaginate = value; }
  TkvSetupDialog* SetupDialog() const { return FSetupDialog; }
  void SetSetupDialog(TkvSetupDialog* value);
  TkvDocSettings* Settings() const { return FSettings; }
  // Registers with the new shared settings and unregisters from the previous ones.
  void SetSettings(TkvDocSettings* value);
  TFont& Font() { return *FFont; }
  void SetFont(const TFont& value) { FFont->Assign(value); }
  TPen& Pen() { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  TBrush& Brush() { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TkvImageSettings& ImageSettings() { return *FImageSettings; }
  void SetImageSettings(const TkvImageSettings& value) { FImageSettings->Assign(value); }
  TkvPageSettings& Page() { return *FPage; }
  const TkvPageSettings& Page() const { return *FPage; }
  void SetPage(const TkvPageSettings& value) { FPage->Assign(value); }
  TkvBorder& PageBorder() { return FPageBorder; }
  void SetPageBorder(const TkvBorder& value) { FPageBorder.Assign(value); }
  TkvDocInfo& DocInfo() { return *FDocInfo; }
  void SetDocInfo(const TkvDocInfo& value) { FDocInfo->Assign(value); }
  TkvPreferences& Preferences() { return *FPreferences; }
  const TkvPreferences& Preferences() const { return *FPreferences; }
  void SetPreferences(const TkvPreferences& value) { FPreferences->Assign(value); }
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor value) { FBackgroundColor = value; }
  // Null when empty.
  const TGraphic* BackgroundImage() const { return FBackgroundImage.get(); }
  // Copies the picture; null or an empty picture clears it.
  void SetBackgroundImage(const TGraphic* value);
  TkvBackgroundDisplayType BackgroundImageDisplayType() const { return FBackgroundDisplayType; }
  void SetBackgroundImageDisplayType(TkvBackgroundDisplayType value) { FBackgroundDisplayType = value; }
  TkvTextEffects& TextEffects() { return FTextEffects; }
  void SetTextEffects(const TkvTextEffects& value) { FTextEffects.Assign(value); }
  // Writing converts the three indents from the measurement unit to native units.
  TkvTextFormatting& TextFormatting() { return *FTextFormatting; }
  void SetTextFormatting(const TkvTextFormatting& value);
  // Writing converts the lengths and margins from the measurement unit to native units.
  TkvTableSettings& TableSettings() { return *FTableSettings; }
  void SetTableSettings(const TkvTableSettings& value);
  TkvFrame& Frame() { return *FFrame; }
  void SetFrame(const TkvFrame& value) { FFrame->Assign(value); }
  // The page's metafile canvas between page changes; null outside a document.
  TMetafileCanvas* Canvas() const { return FCanvas.get(); }
  // The caller's output stream (not owned); ignored while a document is open.
  TStream* UserStream() const { return FUserStream; }
  void SetUserStream(TStream* value);
  TkvEngineStatus EngineStatus() const { return FEngineStatus; }
  // Takes effect at the next NewPage: the document ends and its files are deleted.
  bool AbortCreation() const { return FAbortCreation; }
  void SetAbortCreation(bool value) { FAbortCreation = value; }
  TkvCapabilities Capabilities() const { return FCapabilities; }
  bool IsDocumentStarted() const { return FIsDocumentStarted; }

  // ---- Events ----

  void SetOnBeforeBeginDoc(TNotifyEvent handler) { FOnBeforeBeginDoc = std::move(handler); }
  void SetOnAfterBeginDoc(TNotifyEvent handler) { FOnAfterBeginDoc = std::move(handler); }
  void SetOnBeforeBeginPage(TNotifyEvent handler) { FOnBeforeBeginPage = std::move(handler); }
  void SetOnAfterBeginPage(TNotifyEvent handler) { FOnAfterBeginPage = std::move(handler); }
  void SetOnBeforeEndPage(TNotifyEvent handler) { FOnBeforeEndPage = std::move(handler); }
  void SetOnAfterEndPage(TNotifyEvent handler) { FOnAfterEndPage = std::move(handler); }
  void SetOnBeforeEndDoc(TNotifyEvent handler) { FOnBeforeEndDoc = std::move(handler); }
  void SetOnAfterEndDoc(TNotifyEvent handler) { FOnAfterEndDoc = std::move(handler); }
  // When assigned, the listed errors go to the handler instead of being raised.
  void SetOnErrorMessage(TErrorMessageEvent handler) { FOnErrorMessage = std::move(handler); }
  void SetOnCalcVariables(TCalcVariablesEvent handler) { FOnCalcVariables = std::move(handler); }
  void SetOnCellDraw(TCellDrawEvent handler) { FOnCellDraw = std::move(handler); }

protected:
  // ---- Rendering interface, in slot order ----
  // Coordinates are native and already offset into the page; pens and brushes are the item's.

  virtual void BeginPageOutput() {}
  virtual void EndPageOutput() {}
  virtual void BeginDocumentOutput() {}
  virtual void EndDocumentOutput() {}
  virtual void RenderTextItem(TkvTextItem&) {}
  // Draws the frame sides and the background, then the text lines.
  virtual void RenderTextBoxItem(TkvTextBoxItem& item);
  // One text item per line, indented and aligned by the paragraph's formatting.
  virtual void RenderParagraphItem(TkvParagraphItem& Item);
  // The paragraph's lines as text items; a right-aligned line's X is its left end, or with
  // RightAnchored its right end (for a back end whose text items align themselves).
  void RenderParagraphLines(TkvParagraphItem& Item, bool RightAnchored);
  virtual void RenderImageItem(TkvImageItem&) {}
  virtual void RenderImageStreamItem(TkvImageStream&) {}
  // The rows of the table that fall on the page being rendered, the title row on its first page.
  virtual void RenderTableItem(TkvTableItem& Item);
  virtual void RenderOtherItem(TkvDocumentItem&) {}
  virtual void RenderClipItem(TkvClipItem&) {}
  virtual void RenderPathItem(TkvPathItem&) {}
  // The base versions of the shape operations rasterise: each shape is drawn onto a transparent
  // bitmap as large as its bounding box (poly-polygons: 2 pixels more each way) and handed to
  // RenderShapeBitmap. A vector back end overrides them.
  virtual void RenderPolyPolygonItem(TkvPolyPolygonItem& Item);
  virtual void RenderEOFItem(TkvEOFItem&) {}
  virtual void RenderPolyDrawItem(TkvPolyDrawItem&) {}
  virtual void RenderLine(const TPen& Pen, double X1, double Y1, double X2, double Y2);
  virtual void RenderRectangle(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2);
  virtual void RenderRoundRect(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2,
                               double X3, double Y3);
  virtual void RenderEllipse(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2);
  virtual void RenderPolygon(const TkvPoints& Points, int NoPoints, bool IsClosed, const TPen& Pen,
                             const TBrush* Brush);
  virtual void RenderPolyShapeItem(TkvPolyShapeItem& Item, bool IsClosed);
  virtual void RenderArc(const TPen& Pen, double X1, double Y1, double X2, double Y2, double X3, double Y3,
                         double X4, double Y4);
  virtual void RenderPie(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2,
                         double X3, double Y3, double X4, double Y4);
  virtual void RenderChord(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2,
                           double X3, double Y3, double X4, double Y4);
  virtual void RenderPolyBezier(const TkvPoints& Points, int NoPoints, const TPen& Pen);
  // A rasterised shape: the bitmap's top-left corner goes to X, Y.
  virtual void RenderShapeBitmap(TBitmap&, double, double) {}
  // Draws the sides of PageBorder around the current page's margins through RenderLine.
  virtual void RenderPageBorder();
  // Replaces the placeholders "<%Name%>" of a text (page numbers only when asked for).
  virtual void ReplaceVariables(const WideString& Text, bool ReplacePageVars, WideString& Result);
  // "<%Pg#%>" becomes CurrentPage and "<%PgCnt%>" PageCount.
  virtual void ReplacePageVariables(const WideString& Text, WideString& Result);
  // RenderTextItem for every text item of the list.
  virtual void RenderTextItems(TList<TkvDocumentItem>& list);
  // Translates a metafile into items of the current page, its origin at X, Y in the band.
  virtual void ProcessMetafile(TMetafile& metafile, double X, double Y);
  // Orders text items by line, then from left to right (unless FNoSorting).
  virtual void SortTextItemList(TList<TkvDocumentItem>& list);
  virtual bool IsImageFormatSupported(TkvOutputImageFormat Format, std::string& Message);
  virtual TModalResult ShowDefaultSetupDialog() { return TModalResult::mrOk; }
  virtual std::unique_ptr<TkvPreferences> GetPreferencesClass();
  // Puts a mixed right-to-left text into display order, mirroring brackets in right-to-left runs.
  virtual void ReorderBiDiText(const WideString& Text, WideString& Result);

  // Opens a created file with the desktop's default application.
  virtual void OpenCreatedFile(const std::string& fileName);
  // Lets the back end drop its output before an aborted document's files are deleted.
  virtual void AbortDocumentOutput() {}

  // ---- Services for back ends ----

  // The next web address ("www.", "ftp://", "http://", "https://"), e-mail address or drive path
  // in Text at or after Position (0-based): the link text, with Position set to its start; empty
  // when there is none.
  static WideString FindHyperlink(const WideString& Text, int& Position);
  // Pixel extent of a text in a font. An empty text is 1 wide and as high as a blank; one
  // trailing CR LF is not measured.
  TTextSize GetTextSize(const WideString& Text, const TFont& Font) const;
  // The text exactly as it stands.
  TTextSize GetWideTextSize(const WideString& Text, const TFont& Font) const;
  // A byte string in the ANSI code page.
  TTextSize GetAnsiTextSize(const std::string& Text, const TFont& Font) const;
  // Word-wraps a text onto the lines (continuing the last one) at the given pixel widths and
  // returns the rounded line width; SingleLine replaces the lines with the text and returns its
  // width plus a blank and twice the pen width.
  int WrapText(const WideString& Text, TWideStringList& Lines, const TFont& Font, bool SingleLine,
               double FirstLineWidth, double LineWidth);
  // The same for a list of UTF-8 lines.
  int WrapTextList(const WideString& Text, TStringList& Lines, const TFont& Font, bool SingleLine,
                   double FirstLineWidth, double LineWidth);
  // Renders the item's lines inside a box at its position: as many as fit the margins
  // (Margins: left, top, right, bottom), aligned horizontally and vertically.
  void LayoutTextBox(TkvTextItem& Item, TkvHAlignment HAlign, const TkvRect& Margins, double BoxHeight,
                     double BoxWidth, TkvVAlignment VAlign);

  // A new bitmap of an image item's picture as the back end writes it: in the item's pixel
  // format, on its brush, sized, stretched, cropped or centred by its settings and the back
  // end's capabilities.
  std::unique_ptr<TBitmap> PrepareImageBitmap(const TkvImageItem& Item);
  // The item's picture when the bitmap PrepareImageBitmap makes would hold exactly the picture's
  // pixels (its own size, covering the bitmap, opaque, in full colour), so that a back end can
  // write the picture's own samples instead; null otherwise.
  const TGraphic* PictureAsPrepared(const TkvImageItem& Item) const;
  // Width and height of the bitmap PrepareImageBitmap makes. Raises EInvalidGraphic when even
  // drawn band by band it would exceed MaxBandedImageBytes.
  TSize PreparedImageSize(const TkvImageItem& Item) const;
  // The rows of that bitmap, drawn band by band from the top, each band of at most
  // maxBandPixels pixels (at least one row): band(bitmap, its first row). No band is kept, so a
  // picture far larger than a bitmap may be is written with little memory.
  void PrepareImageBands(const TkvImageItem& Item, std::int64_t maxBandPixels,
                         const std::function<void(const TBitmap& band, int top)>& band) const;
  // The bitmap as baseline JPEG data at a quality of 1 … 100 (other values are clamped).
  std::unique_ptr<TMemoryStream> EncodeJPEG(const TBitmap& Bitmap, int Quality);
  // Appends an image item showing resource Index in a native rectangle relative to the band,
  // sized by the image settings; nothing for an invalid index or a corner outside the band.
  void CreateImageItem(const TkvRect& R, int Index);

  // Builds the preferences object again from GetPreferencesClass: a constructor of a class that
  // overrides it calls this, because the base constructor cannot reach the override.
  void CreatePreferences();
  void SetCapabilities(TkvCapabilities value) { FCapabilities = value; }
  int ImageResourceCount() const { return static_cast<int>(FImageResourceList.size()); }
  int AddStreamResource(TMemoryStream& stream);
  // Creates (replacing) the output file. On failure the document is aborted, EngineStatus
  // becomes esError and EFileCreateError is raised.
  std::unique_ptr<TStream> CreateOutputFile(const std::string& fileName);
  // Names of the files created for the current document; back ends add what they create.
  TStringList& EngineFileNames() { return FEngineFileNames; }
  // Deletes every file created so far and closes the document.
  void AbortDocument();
  bool IsInBand(double X, double Y) const;
  TkvRect UnitRectToNative(const TkvRect& rect) const;
  // Unit points relative to the band become native page points, in place.
  void ConvertShapePoints(TkvPoints& points) const;
  TkvPageItem* CurrentPageItem() const;
  void SetBandType(TkvBandType value);
  void UpdateBandRect();
  void RenderPage();
  void RenderItemList(TList<TkvDocumentItem>& list);
  void RenderShapeItem(TkvShapeItem& item);
  // Frees what a page or band lists: the items it owns, and the tables that end with it.
  void FreeBandItems(TkvBandItem& band);
  // Forgets the stream entries of the image resources: their image-stream items free them.
  void DetachStreamResources();
  // Frees every image resource; indices stay valid but empty.
  void FreeImageResources();
  // Whether a table item may be freed with the page being freed: not while it is the open table
  // or a later page lists it. A table kept is freed at the latest when the document ends.
  virtual bool IsTableEndingOnPage(const TkvTableItem& table) const;

  // Hands an error to OnErrorMessage when assigned, else raises it.
  template <typename E>
  void ErrorMessage() {
    E error;
    if (!FOnErrorMessage) throw error;
    FOnErrorMessage(*this, error);
  }

  // Fields back ends and the item operations share.
  bool FNoSorting = false;
  // The open table; FTableItems owns it.
  TkvTableItem* FTableItem = nullptr;
  bool FIsDocumentStarted = false;
  bool FIsTableStarted = false;
  bool FIsParagraphStarted = false;
  std::vector<bool> FIsParaStarted;
  std::vector<bool> TableOnLastpage;
  std::vector<std::vector<int>> RowsOnPage;
  int FTablenumber = -1;
  // Text items go to separate sorted lists only when set; no engine of this system sets it.
  bool FSortTextItems = false;
  std::vector<TkvImageResource> FImageResourceList;
  TkvBandType FBandType = TkvBandType::btContent;
  double FYFactor = 0;
  bool FIsAutoPaginate = true;
  TkvPenJoinStyle FPenJoin = TkvPenJoinStyle::pjsNone;
  TkvPenCapStyle FPenCap = TkvPenCapStyle::pcsNone;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;

private:
  friend class TkvImageSettings;
  friend class TkvSetupDialog;

  // Where PrepareImageBitmap puts an item's picture: the bitmap's size, the picture's rectangle
  // in it, and whether the bitmap starts on the brush.
  struct TkvImageLayout {
    const TGraphic* Picture = nullptr;
    int Width = 0;
    int Height = 0;
    TRect Dest;
    bool Fill = false;
  };
  TkvImageLayout LayoutImageBitmap(const TkvImageItem& Item) const;
  // Rows from top on of the prepared bitmap into band, which has the bitmap's width and format.
  static void DrawImageBand(const TkvImageLayout& layout, const TkvImageItem& Item, TBitmap& band, int top);
  friend class TkvDocSettings;

  // A document is open, the back end draws images and ItemsToRender accepts them.
  bool CanDrawImages() const;
  void InitDocument();
  void FinalizeDocument();
  // Forgets the tables and paragraphs of a document.
  void ResetTextLayoutState();
  // After a failure inside a document: closes it, deleting its files, with EngineStatus esError.
  void AbortAfterFailure();
  void DeleteCreatedFiles();
  TModalResult RunSetup();
  // The page canvas: opened on a page of the given native size, closed at page changes (its
  // drawing translated into the page left, or discarded).
  void OpenPageCanvas(int width, int height);
  void ClosePageCanvas(bool translate);
  void FireEvent(const TNotifyEvent& handler);
  bool CanAddShape() const;
  // A document is open, the back end draws text and ItemsToRender accepts it.
  bool CanDrawText() const;
  // A text item at a native position with the engine's font, brush, effects, rotation and
  // alignment.
  std::unique_ptr<TkvTextItem> NewTextItem(double x, double y, const WideString& text) const;
  // Makes a band the target of new items, each list keeping its own running position; EndBand
  // returns to the current page.
  void BeginBand(TkvBandItem* band, TkvBandType type);
  void EndBand(TkvBandItem* band);
  void ClearBand(TkvBandItem* band);
  // The open table has a last row with a cell at ColumnNo.
  bool IsOpenTableCell(int ColumnNo) const;
  // Appends a row of a native height to the open table; returns NewRow's result.
  double AddTableRow(double nativeHeight);
  // Native content height of a page: its height less margins, header and footer.
  static double ContentHeight(const TkvPageSettings& page);
  // A paragraph or continuation at the band's top-left corner, filling the band's width less
  // the indents, with the engine's formatting, font, brush and effects.
  std::unique_ptr<TkvParagraphItem> NewParagraphItem(double y) const;
  // Wraps text into a paragraph and returns the height it has left (native).
  double PourIntoParagraph(TkvParagraphItem& paragraph, const WideString& text);
  double ParagraphLineHeight(const TkvParagraphItem& paragraph) const;
  // Creates the shape item from unit points (converted here) and an optional unit size that
  // follows them, snapshots Pen and Brush, and appends it.
  void AddShape(TkvShapeType type, bool isFill, TkvPoints points, const TkvPoint* size = nullptr);

  std::vector<std::unique_ptr<TkvPageItem>> FPages;
  // Every table item of the document, the open one included; pages only list them.
  std::vector<std::unique_ptr<TkvTableItem>> FTableItems;
  // Closed tables by table number, so that rendering finds each table's own page records.
  std::vector<const TkvTableItem*> FClosedTables;
  int FTextRotationAngle = 0;
  TkvHAlignment FTextAlignment = TkvHAlignment::haLeft;
  TkvRect FBandRect;
  int FCurrentPage = 0;
  int FPageCount = 0;
  int FDefaultState = -1;
  double FNativeConversionFactor = 1;
  std::unique_ptr<TkvBandItem> FHeaderItem;
  std::unique_ptr<TkvBandItem> FFooterItem;
  std::unique_ptr<TkvBandItem> FWatermarkItem;
  std::unique_ptr<TkvBandItem> FStampItem;
  std::vector<std::unique_ptr<TkvEngineState>> FEngineStateList;
  // The page or band whose lists new items go to.
  TkvBandItem* FCurrentBand = nullptr;
  double FCurrentOffsetY = 0;
  std::unique_ptr<TFont> FFont;
  TBrush FBrush;
  TPen FPen;
  TkvTextEffects FTextEffects;
  std::unique_ptr<TkvFrame> FFrame;
  // A shared pointer lets this header name the canvas class without its definition.
  std::shared_ptr<TMetafileCanvas> FCanvas;
  // The page canvas records into this metafile; it lives as long as the document.
  std::unique_ptr<TMetafile> FMetafile;
  TkvTextItem* FTextItem = nullptr;
  TkvImageItem* FImageItem = nullptr;
  TkvImageStream* FImageStream = nullptr;
  TkvShapeItem* FShapeItem = nullptr;
  // The open paragraph and its continuations, owned until they are placed on pages.
  std::unique_ptr<TkvParagraphItem> FParagraphItem;
  std::vector<std::unique_ptr<TkvParagraphItem>> FParaItem;
  std::unique_ptr<TkvImageSettings> FImageSettings;
  std::unique_ptr<TkvTextFormatting> FTextFormatting;
  std::unique_ptr<TkvTableSettings> FTableSettings;
  std::unique_ptr<TkvPreferences> FPreferences;
  std::string FFileName;
  TkvUnitType FMeasurementUnit = TkvUnitType::muInches;
  TStream* FUserStream = nullptr;
  WideString FDescription;
  std::string FFileExtension;
  std::unique_ptr<TkvDocInfo> FDocInfo;
  std::unique_ptr<TkvPageSettings> FPage;
  TkvBorder FPageBorder;
  TkvCapabilities FCapabilities{TkvCapabilityKind::ckText, TkvCapabilityKind::ckImage, TkvCapabilityKind::ckShape};
  std::unique_ptr<TFont> FDefaultFont;
  TColor FBackgroundColor = clWhite;
  TkvBackgroundDisplayType FBackgroundDisplayType = TkvBackgroundDisplayType::dtCenter;
  std::unique_ptr<TGraphic> FBackgroundImage;
  TkvItemsToRender FItemsToRender{TkvItemsToRenderKind::irText, TkvItemsToRenderKind::irImage,
                                  TkvItemsToRenderKind::irShape};
  std::string FPagesToRender;
  TkvDocSettings* FSettings = nullptr;
  TStringList FEngineFileNames;
  TkvEngineStatus FEngineStatus = TkvEngineStatus::esNone;
  TkvSetupDialog* FSetupDialog = nullptr;
  TkvReferencePoint FReferencePoint = TkvReferencePoint::rpBand;
  int FInputXRes;
  int FInputYRes;
  bool FAbortCreation = false;
  TNotifyEvent FOnBeforeBeginDoc;
  TNotifyEvent FOnAfterBeginDoc;
  TNotifyEvent FOnBeforeBeginPage;
  TNotifyEvent FOnAfterBeginPage;
  TNotifyEvent FOnBeforeEndPage;
  TNotifyEvent FOnAfterEndPage;
  TNotifyEvent FOnBeforeEndDoc;
  TNotifyEvent FOnAfterEndDoc;
  TErrorMessageEvent FOnErrorMessage;
  TCalcVariablesEvent FOnCalcVariables;
  TCellDrawEvent FOnCellDraw;
};

}  // namespace seitenwerk
