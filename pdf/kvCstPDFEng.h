#pragma once
// The PDF back end of the document engine: renders the engine's pages into a PDF 1.4 file in one
// forward pass. Each page is written when the engine finishes it (page object, content stream,
// its length object, the page's images); the document-level objects follow at the end.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/kvCstPlnEng.h"
#include "fonts/kvGlyphInfo.h"
#include "fonts/kvPDFFont3.h"
#include "pdf/Compression.h"
#include "pdf/ImageVariants.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfObjectWriter.h"
#include "pdf/PdfOperators.h"
#include "pdf/ViewerPreferences.h"
#include "platform/base/StringList.h"
#include "security/kvPDFCrypt3.h"

namespace seitenwerk {

// One rendered page: its object number and its size in points.
struct TkvPageInfo {
  TPdfObjRef ObjNo;
  double Width = 0;
  double Height = 0;
};

enum class TkvTTFontEmbedding { etfNone, etfFull, etfSubset };

// Where a metafile path bracket stands: open (shapes extend the path), closed but not yet
// painted, or none.
enum class TkvPathStatus { psNoPath, psPathBegins, psPathEnds };

class TkvArcGeometry;
struct TkvRunStore;
struct TkvRunGeometry;

// Encodings a simple font may name; the fonts written always use WinAnsiEncoding.
enum class TkvPDFFontEncoding {
  feWinAnsiEncoding,
  feMacRomanEncoding,
  feMacExpertEncoding,
  feStandardEncoding,
  fePDFDocEncoding
};
// The encoding's PDF name ("WinAnsiEncoding" …).
std::string PDFFontEncodingName(TkvPDFFontEncoding encoding);

class TkvPDFPreferences : public TkvPlainSheetPreferences {
public:
  using TkvPlainSheetPreferences::TkvPlainSheetPreferences;
  TkvTTFontEmbedding EmbedTrueTypeFonts() const { return FEmbedTrueTypeFonts; }
  void SetEmbedTrueTypeFonts(TkvTTFontEmbedding value) { FEmbedTrueTypeFonts = value; }
  bool ApplyEmfCharSpacing() const { return FApplyEmfCharSpacing; }
  void SetApplyEmfCharSpacing(bool value) { FApplyEmfCharSpacing = value; }
  // Copies the PDF settings too when the source has them.
  void Assign(const TkvPreferences& source) override;

private:
  TkvTTFontEmbedding FEmbedTrueTypeFonts = TkvTTFontEmbedding::etfNone;
  bool FApplyEmfCharSpacing = true;
};

class TkvCustomPDFEngine : public TkvCustomPlainSheetEngine {
public:
  TkvCustomPDFEngine();
  ~TkvCustomPDFEngine() override;

  // Published settings; the setters copy the given values.
  TStringList& FontEmbedExcludeList() { return FFontEmbedExcludeList; }
  void SetFontEmbedExcludeList(const TStringList& value);
  TkvCompression& Compression() { return FCompression; }
  void SetCompression(const TkvCompression& value) { FCompression.Assign(value); }
  TkvViewerPreferences& ViewerPreferences() { return FViewerPreferences; }
  void SetViewerPreferences(const TkvViewerPreferences& value) { FViewerPreferences.Assign(value); }
  TkvPDFEncryptionSettings& Encryption() { return FEncryption; }
  void SetEncryption(const TkvPDFEncryptionSettings& value) { FEncryption.Assign(value); }
  TkvPDFPreferences& Preferences();
  TkvPDFFontEncoding FontEncoding() const { return FFontEncoding; }
  void SetFontEncoding(TkvPDFFontEncoding value) { FFontEncoding = value; }
  void SetPreferences(const TkvPreferences& value) { TkvCustomPlainSheetEngine::SetPreferences(value); }

  // Requests a thumbnail of a picture (registered as an image resource first) or of an image
  // resource for a page; only while a document is open. With ProcessAfterEachPage the first
  // request for a page stands, otherwise the last.
  void AddThumbnailImage(const TGraphic& AGraphic, int PageNo);
  void AddThumbnailImage(int Index, int PageNo);

protected:
  // --- Engine hooks ---
  void BeginDocumentOutput() override;
  void BeginPageOutput() override;
  void EndPageOutput() override;
  void EndDocumentOutput() override;
  // Drops the output of a failed document before the engine deletes its files.
  void AbortDocumentOutput() override;
  bool IsImageFormatSupported(TkvOutputImageFormat Format, std::string& Message) override;
  std::unique_ptr<TkvPreferences> GetPreferencesClass() override;
  // Translates the metafile's records into items with the metafile processor.
  void ProcessMetafile(TMetafile& metafile, double X, double Y) override;

  // --- Page graphics: shapes, paths and clipping ---
  void RenderLine(const TPen& Pen, double X1, double Y1, double X2, double Y2) override;
  void RenderRectangle(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2) override;
  void RenderRoundRect(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2, double X3,
                       double Y3) override;
  void RenderEllipse(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2) override;
  void RenderPolygon(const TkvPoints& Points, int NoPoints, bool IsClosed, const TPen& Pen,
                     const TBrush* Brush) override;
  void RenderPolyShapeItem(TkvPolyShapeItem& Item, bool IsClosed) override;
  void RenderArc(const TPen& Pen, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                 double Y4) override;
  void RenderPie(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2, double X3,
                 double Y3, double X4, double Y4) override;
  void RenderChord(const TPen& Pen, const TBrush* Brush, double X1, double Y1, double X2, double Y2, double X3,
                   double Y3, double X4, double Y4) override;
  void RenderPolyBezier(const TkvPoints& Points, int NoPoints, const TPen& Pen) override;
  void RenderPolyPolygonItem(TkvPolyPolygonItem& Item) override;
  void RenderPolyDrawItem(TkvPolyDrawItem& Item) override;
  void RenderPathItem(TkvPathItem& Item) override;
  void RenderClipItem(TkvClipItem& Item) override;
  void RenderEOFItem(TkvEOFItem& Item) override;

  // Dash, join (FPenJoin) and cap (FPenCap) operators of a pen style, each followed by a blank.
  std::string GetLineStyleOperators(TPenStyle PenStyle) const;
  // The same for a pen, with its own dash lengths, join and cap where it has them.
  std::string GetLineStyleOperators(const TPen& Pen) const;
  // The pattern resource name of a hatch brush style ("PH" …), registered on its first use in
  // the document; empty for styles that are not hatches.
  std::string GetHatchPatternName(TBrushStyle BrushStyle);
  // The pattern resource name of a brush's pattern bitmap ("PB1" …), registered with its image
  // object on the first use of that bitmap in the document.
  std::string GetBitmapPatternName(const std::shared_ptr<TBitmap>& Bitmap);
  // The colour operators that make a brush the fill colour (solid, hatch or pattern bitmap);
  // empty for a brush that paints nothing.
  std::string BrushFillOperators(const TBrush& brush);
  // Writes one pattern object: its dictionary entries, then the content as a stream whose
  // length is direct, or indirect when compressed.
  void WritePatternObject(const std::string& dictionary, const std::string& content, TPdfObjRef obj);
  // The hatch pattern objects registered in this document, in registration order.
  void WritePatternObjects();
  // The path and clip state of a fresh page.
  void ResetGraphicsState();
  // The text that ends the page's graphics: one Q for every q that clipping left open.
  std::string CloseGraphicsState();

  // --- Document-level texts that the interactive additions extend ---
  virtual std::string GetCatalogEntries();
  virtual std::string GetPageEntries(TPdfObjRef pageObj);
  // Writes the encryption dictionary when the document is encrypted.
  virtual void WriteEncryptionDictionary();
  virtual std::string GetTrailerEntries();
  // Encrypt the bytes of one object with its key when the document is encrypted; otherwise the
  // data stays as it is.
  virtual void EncryptStream(TMemoryStream& stream, std::int64_t dataSize, int genNo, TPdfObjRef obj);
  virtual std::string EncryptString(const std::string& text, TPdfObjRef obj, int genNo = 0);

  // --- Object writer (while a document is open) ---
  TPdfObjRef GetNewObjNo() { return FWriter->GetNewObjNo(); }
  void WriteObject(std::string_view text, TPdfObjRef obj, bool closeObject) { FWriter->WriteObject(text, obj, closeObject); }
  // One stream object in the file: deflated when options.Deflate and Compression say so, then
  // encrypted for obj (EncryptStream), then written after dictionary(length); see
  // TkvPDFObjectOutput::WriteStreamObject. Returns the encoded byte count.
  std::int64_t WriteStreamObject(TPdfObjRef obj, TPdfBytes data, const TPdfStreamOptions& options,
                                 const TPdfStreamDictionary& dictionary) {
    return FWriter->WriteStreamObject(obj, data, options, dictionary);
  }
  // The current page's image buffer: its objects reach the file after the page's content stream,
  // with their offsets recorded then.
  TkvPDFObjectBuffer& PageObjects() { return *FPageObjects; }
  // The hexadecimal text of a text string: UTF-16BE with byte order mark, encrypted for obj.
  std::string EncodeTextString(const WideString& text, TPdfObjRef obj);

  // --- Coordinates: native units to PDF user space of page pageNo (y flipped) ---
  double ConvertX(double x) const;
  double ConvertY(int pageNo, double y) const;

  // --- Shared resources, listed once in the resource dictionary every page refers to ---
  // The name under which variant `variant` of image resource `imageIndex` is drawn ("Img00").
  static std::string ImageResourceName(int imageIndex, int variant);
  // Lists an image XObject in the resource dictionary (ascending by index, then variant).
  void AddXObjectResource(int imageIndex, int variant, TPdfObjRef obj);
  // Lists a pattern in the resource dictionary, in the order of registration.
  void AddPatternResource(const std::string& name, TPdfObjRef obj) { FPattern.emplace_back(name, obj); }

  // --- Font objects ---
  // The index in FFontTable (resource name "/F" + index) of the font object for text in AFont:
  // the first one with the same face, bold, italic, kind (AIsCID: Type0) and direction; when
  // none matches, a new one is measured, given an object number and appended. Sizes share one
  // font object. The caller records the use (AddUsedGlyphs or AddUsedCharacters).
  int LookupFont(const TFont& AFont, bool AIsCID, bool AIsIdentityH = true);
  // Faces listed in FontEmbedExcludeList are never embedded.
  bool IsFontEmbedExcluded(const WideString& AFaceName) const;
  // The font dictionaries, descriptors, CMaps and programs of every font of FFontTable, in
  // table order; at the end of the document.
  void WriteFontObjects();
  // "/Font <<" … ">>" of the resource dictionary; empty without fonts.
  std::string GetFontResourceEntries() const;

  // The document's fonts; owned, index = resource number.
  std::vector<std::unique_ptr<TkvPDFFont>> FFontTable;

  // --- Text in page content ---
  // One line of text: analysed into runs of one script and direction, written run by run in
  // visual order with the fonts the runs need, with background, decorations and links.
  void RenderTextItem(TkvTextItem& Item) override;
  // Lines of a paragraph as text items; a right-aligned line is placed at its right end, since a
  // right-aligned text item ends at its X.
  void RenderParagraphItem(TkvParagraphItem& Item) override;
  // Receives the runs of the line being rendered and merges neighbours that can share a font.
  void ScriptRunCallback(const WideString& AText, int ARunIndex, std::unique_ptr<TkvGlyphInfoList>& AGlyphInfoList,
                         const TkvRunInfo& AGlyphDetail, const TkvWordArray& ALogClust);
  // Writes the merged runs of the current item, whose text (placeholders replaced) is Text.
  void WriteRunStores(const WideString& Text);
  void WriteRun(TkvRunStore& Run, int RunIndex, double CharSpacing, bool IsLastRun);
  // Natural width of a run in pixels at the item's size: its glyph advances, or for a simple
  // run its characters' widths in its font object.
  double NaturalRunWidth(const TkvRunStore& Run);
  // The filled background rectangle of a run; empty for a clear brush.
  std::string GetTextBackground(const TBrush& Brush, const TkvRunGeometry& Geometry);
  // "q … re W n" for an item with a clip rectangle, else empty.
  std::string GetTextClip(const TkvTextItem& Item) const;
  // Underline and strike-out of a run of width R pixels, placed from its baseline.
  std::string GetTextDecorations(const TkvRunStore& Run, const TkvPDFFont& PDFFont, const TkvRunGeometry& Geometry,
                                 double Angle, double R);
  // Link annotations for the web addresses, e-mail addresses and paths of a horizontal line whose
  // text box starts at left and spans top to bottom (PDF coordinates); PrefixWidth gives the
  // pixel width of the line's first n characters.
  void AddLinkAnnotations(const WideString& Text, const std::function<double(std::size_t)>& PrefixWidth, double left,
                          double top, double bottom);
  // The TJ array of a run written with the metafile's advances; Width receives the run's width.
  std::string GetSpacedShowText(const TkvRunStore& Run, const TkvPDFFont& PDFFont, double& Width);

  TkvTextItem* FCurrentTextObj = nullptr;
  double FRunTextX = 0;
  double FRunTextY = 0;
  TFont FRunFont;
  double FRunAscent = 0;  // pixels from the top of the line to its baseline
  // A face name as text items give it -> its installed spelling, or itself when it is not
  // installed: the font system's sorted family list is searched case-insensitively, once per name
  // rather than per item.
  std::unordered_map<WideString, WideString> FInstalledSpelling;
  const WideString& InstalledSpelling(const WideString& faceName);
  // Made with the first text: listing the installed faces starts the font system, which a
  // document of pictures alone never needs.
  std::unique_ptr<TkvMapFont> FMapFont;
  TkvMapFont& MapFont();
  std::vector<std::unique_ptr<TkvRunStore>> FRunStoreList;
  std::unique_ptr<TkvRunStore> FRunStore;
  TkvPDFFontEncoding FFontEncoding = TkvPDFFontEncoding::feWinAnsiEncoding;

  // --- Image objects ---
  void RenderImageItem(TkvImageItem& Item) override;
  void RenderImageStreamItem(TkvImageStream& Item) override;
  // The content text that draws image resource `Name` ("Img00") at the item's place, turned by
  // its inclination, after its frame when it has one.
  std::string GetImagePlacement(const std::string& Name, const TkvImageItem& Item);
  // Background fill and outline of the item's display rectangle, turned by its inclination.
  std::string GetImageFrame(const TkvImageItem& Item);
  // The pixels as rows of red, green and blue bytes, top row first, without padding.
  static std::unique_ptr<TMemoryStream> BitmapToRGB(const TBitmap& Bitmap);
  std::string GetImageFilter(TkvOutputImageFormat Format) const;
  // For a bitmap with opacities, writes them as a soft mask of Width × Height samples and returns
  // the dictionary entry that names it; otherwise nothing.
  std::string WriteSoftMask(const TGraphic& Picture, int Width, int Height);
  // Records a new variant of the item's picture written as object obj; returns its name.
  std::string AddImageVariant(const TkvImageItem& Item, TPdfObjRef obj);
  // Writes the item's picture as deflated samples, row by row: its own indices or grey values
  // where it has them, red, green and blue otherwise, with the picture's opacities as soft mask.
  void RenderSampledImage(TkvImageItem& Item, const TGraphic& Picture);
  // Writes an image stream object into the page's image buffer: the samples, deflated when
  // deflate and Compression say so (on the worker threads, while the next items render), after
  // the dictionary that dictionary(length) gives. The dictionary is made when the object reaches
  // the file, so it keeps copies of what it needs.
  void WriteImageStreamObject(TPdfObjRef obj, std::shared_ptr<TMemoryStream> samples, bool deflate,
                              TPdfStreamDictionary dictionary);
  // Fax-coded samples of a monochrome rendering of the bitmap; null in this class.
  virtual std::unique_ptr<TMemoryStream> EncodeBitmapCCITT(const TBitmap& Bitmap, TkvOutputImageFormat Format);
  // A picture that a tiling pattern paints (the background picture, a pattern brush) as an
  // image object named Img0 in the page's image buffer, as raw samples or JPEG; its object
  // number.
  TPdfObjRef WritePatternImageObject(const TBitmap& Bitmap, bool samples);
  // The background picture's part of a page's background block (empty without a picture),
  // writing the picture's object on the first page that needs it.
  std::string GetBackgroundImageFill(double PageWidth, double PageHeight);
  // The tiling pattern "PI" that paints the background picture: registered at the end of a
  // document that has one, and written with the other patterns.
  void RegisterBackgroundPattern();
  void WriteBackgroundPattern();
  // Fixes the object number of the current page's thumbnail, reusing an equal thumbnail of the
  // same picture, and writes a new one into the page's image buffer while its picture exists.
  void SettleThumbnail();
  // "/Thumb" and its reference when the current page has a thumbnail.
  std::string GetThumbnailEntry() const;
  // Forgets the image variants and thumbnails of the previous document.
  void ClearImageState();

  // Per image index: the variants written so far.
  std::vector<std::vector<std::unique_ptr<TkvPDFImageSettings>>> FImageSettings;
  // Page number and its thumbnail request, in the order of the requests.
  std::vector<std::pair<int, std::unique_ptr<TkvPDFThumbnailItem>>> FThumbnailList;
  // Per image index: the thumbnails written so far, with their object numbers.
  std::vector<std::vector<std::pair<TPdfObjRef, std::unique_ptr<TkvPDFThumbnailItem>>>> FThumbnailReuseList;
  double FBackgroundImageWidth = 0;
  double FBackgroundImageHeight = 0;
  double FBackgroundImageLeft = 0;
  double FBackgroundImageTop = 0;

  // --- The page being rendered: what the render operations write into ---
  // The page's content stream; shapes append their operators to it directly.
  std::string& PageContent() { return FContent; }
  void WriteContent(std::string_view text) { FContent.append(text); }
  void WriteContent(const TPdfOperators& operators) { WriteContent(operators.Text()); }
  TPdfObjRef CurrentPageObjNo() const;

  // Writer state of the open document (see the constructor and BeginDocumentOutput).
  std::unique_ptr<TStream> FOwnedOutputStream;  // the file; null when writing to the user's stream
  std::unique_ptr<TkvPDFObjectWriter> FWriter;  // exists while a document is open
  std::unique_ptr<TkvPDFObjectBuffer> FPageObjects;  // the current page's image objects; with FWriter
  // The security handler of the open document; null when it is not encrypted.
  std::unique_ptr<TkvPDFEncryption> FPDFEncrypt;
  TPdfObjRef FEncryptionObjNo;
  TPdfObjRef FOutlines;  // the outline root; allocated with the catalog when entries exist
  std::string FContent;  // the current page's content; keeps its capacity from page to page
  std::vector<std::pair<std::string, TPdfObjRef>> FPattern;  // pattern resource name, object
  // Pattern bitmaps of brushes in this document: the bitmap (kept alive), its resource name, its
  // image object and its pattern object.
  struct TkvBitmapPattern {
    std::shared_ptr<TBitmap> Bitmap;
    std::string Name;
    TPdfObjRef Image;
    TPdfObjRef Pattern;
  };
  std::vector<TkvBitmapPattern> FBitmapPatterns;
  std::vector<std::vector<TPdfObjRef>> FXObjectResources;     // per image index: object per variant
  std::vector<std::unique_ptr<TkvPageInfo>> FPageList;       // index = page number - 1; null when skipped
  TPdfObjRef FBGImageObj;  // unassigned while the background picture is not written
  TPdfObjRef FContentsObjNo;
  TPdfObjRef FLengthObjNo;
  std::string FAnnots;  // " N 0 R" per annotation of the current page
  // Clip and path state of the page being rendered. While FIsClipState, shape blocks are not
  // wrapped in q … Q, so their settings stay in force for later shapes.
  bool FIsClipState = false;
  TkvPathStatus FPathStatus = TkvPathStatus::psNoPath;
  bool FIsPathClosed = false;
  bool FFirstPoint = true;
  TkvPoint FInitialPos;  // engine coordinates: first point of the current figure
  std::string FPath;     // the path under construction
  std::string FShapePath;  // a shape's path, written twice when it is filled and stroked
  bool FIsClipPath = false;
  // The q operators that clipping wrote and no restore has closed yet.
  int FOpenClipStates = 0;
  double FPixelToPointMultiplier;
  std::string FCreationTime;

private:
  // Numbers of page geometry, converted into user space of the current page.
  std::string FormatX(double x) const;
  std::string FormatY(double y) const;
  std::string FormatPoint(double x, double y) const;
  std::string FormatPoint(const TkvPoint& p) const { return FormatPoint(p.X, p.Y); }
  // "x y" of FormatPoint appended to text.
  void AppendPoint(std::string& text, double x, double y) const;
  void AppendPoint(std::string& text, const TkvPoint& p) const { AppendPoint(text, p.X, p.Y); }
  double LengthX(double width) const;
  double LengthY(double height) const;
  // Line style, width and stroke colour of a pen.
  std::string PenOperators(const TPen& pen) const;
  void AppendPenOperators(std::string& text, const TPen& pen) const;
  // The fill colour operators of a solid or hatch brush; empty for an invisible brush.
  std::string FillOperators(const TBrush* brush);
  // FillOperators appended to text; false when there are none.
  bool AppendFillOperators(std::string& text, const TBrush* brush);
  // BrushFillOperators appended to text; false when there are none.
  bool AppendBrushFillOperators(std::string& text, const TBrush& brush);
  // One shape's operators, in a q … Q of their own unless a clip state is open.
  std::string GraphicsBlock(const std::string& text) const;
  // The same bracket written around operators that go straight into the page content: Open
  // writes its start, Close its end, or takes the start back when nothing was written between.
  struct TkvGraphicsBlock {
    std::size_t Start, Body;
  };
  TkvGraphicsBlock OpenGraphicsBlock();
  void CloseGraphicsBlock(const TkvGraphicsBlock& block);
  std::string GetArcPath(const TPen& pen, const TkvArcGeometry& arc, double X3, double Y3, double X4, double Y4) const;
  void RenderClosedArc(const TPen& pen, const TBrush* brush, double X1, double Y1, double X2, double Y2, double X3,
                       double Y3, double X4, double Y4, bool toCentre);
  void AppendBezierSegments(std::string& text, const TkvPoints& points, int count) const;
  // Colour and line operators in front of a painted path, appended to the page content.
  void WritePaintPrefix(const TPen* pen, const TBrush* brush);
  void SelectClipPath(std::uint32_t mode);
  std::string FormatClipRects(const TkvClipItem& item) const;
  void SaveClipState(const std::string& text);
  void RestoreClipState(const std::string& text);

  void WritePageBackground();
  // The outline objects of the document's table-of-contents entries and the outline root
  // FOutlines; only called when entries exist.
  void WriteOutlines();
  std::string GetResourceEntries() const;
  // The ToUnicode CMap stream of a Type0 font.
  void WriteToUnicode(TkvPDFFont& font, TPdfObjRef obj);
  // The FontFile2 stream of a font's program (whole or subset).
  void WriteFontProgram(TkvExtMemStream& program, TPdfObjRef obj);
  std::string GetProcSet() const;
  std::string GetDocInfoEntries();
  // The per-document state as a fresh document (and a finished one) has it.
  void ClearDocumentState();

  TStringList FFontEmbedExcludeList;
  TkvCompression FCompression;
  TkvViewerPreferences FViewerPreferences;
  TkvPDFEncryptionSettings FEncryption;
};

}  // namespace seitenwerk
