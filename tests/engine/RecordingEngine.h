/*
 * Stands in for a real back end in engine tests. The constructor installs event handlers that
 * write to the same log as the output overrides, so calls holds events and rendering in one
 * sequence; text and image items are also kept in structured form in texts and images. Forwarding
 * methods and using-declarations give tests access to members of the base engine. The switches
 * createFiles, secondFile and refuseCCITT are read while the engine works, so they have to be set
 * before the step they affect. Nothing here clears the records, so a second document adds to those
 * of the first.
 */
#pragma once
// A back end that writes nothing but records every rendering call and event, in order, as text
// ("RenderLine 1 2 3 4"), so that tests can compare what the engine hands to a back end.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kvCstPlnEng.h"

namespace seitenwerk {

namespace engine_test {

class RecordingEngine : public TkvCustomPlainSheetEngine {
public:
  RecordingEngine() {
    // The engine opens no dialog and no viewer in tests.
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    // The handlers capture this, so they go on logging into this very object; it has to stay in
    // place while they are installed.
    SetOnBeforeBeginDoc([this](TkvCustomDocumentEngine&) { Log("OnBeforeBeginDoc"); });
    SetOnAfterBeginDoc([this](TkvCustomDocumentEngine&) { Log("OnAfterBeginDoc"); });
    // The number is read when the event fires, which shows tests at what point the engine moves on
    // to another page.
    SetOnBeforeBeginPage([this](TkvCustomDocumentEngine&) { Log("OnBeforeBeginPage", CurrentPage()); });
    SetOnAfterBeginPage([this](TkvCustomDocumentEngine&) { Log("OnAfterBeginPage", CurrentPage()); });
    SetOnBeforeEndPage([this](TkvCustomDocumentEngine&) { Log("OnBeforeEndPage", CurrentPage()); });
    SetOnAfterEndPage([this](TkvCustomDocumentEngine&) { Log("OnAfterEndPage", CurrentPage()); });
    SetOnBeforeEndDoc([this](TkvCustomDocumentEngine&) { Log("OnBeforeEndDoc"); });
    SetOnAfterEndDoc([this](TkvCustomDocumentEngine&) { Log("OnAfterEndDoc"); });
  }

  std::vector<std::string> calls;
  // Every text item rendered, one entry per line, with its placeholders replaced as a back end
  // replaces them just before output.
  struct RenderedText {
    // The page being output when the item was rendered, so an item rendered on several pages has
    // entries for each of them.
    int page;
    double x;
    double y;
    std::string text;
    TFontStyles style;
    TkvHAlignment alignment;
  };
  std::vector<RenderedText> texts;
  // Every image item rendered: its resource index and the rectangle it is shown in.
  struct RenderedImage {
    int page;
    int index;
    TkvRect displayRect;
  };
  std::vector<RenderedImage> images;
  // When set, BeginDocumentOutput creates FileName + "." + FileExtension, and EndDocumentOutput
  // also creates secondFile when that is set (a back end that writes two files).
  bool createFiles = false;
  std::string secondFile;
  // File names handed to OpenCreatedFile, which records them here instead of starting a viewer.
  std::vector<std::string> opened;
  bool refuseCCITT = false;

  void UseCapabilities(TkvCapabilities value) { SetCapabilities(value); }
  void Add(std::unique_ptr<TkvDocumentItem> item) { AddDocumentItem(std::move(item)); }
  // The pointer is read before ownership goes to the engine, so a test can inspect or change the
  // item afterwards. It must not be deleted by the caller, nor used once the engine has dropped
  // the item.
  TkvDocumentItem* AddAndKeep(std::unique_ptr<TkvDocumentItem> item) {
    TkvDocumentItem* raw = item.get();
    AddDocumentItem(std::move(item));
    return raw;
  }

  using TkvCustomDocumentEngine::AddImageResource;
  using TkvCustomDocumentEngine::AddStreamResource;
  using TkvCustomDocumentEngine::BandRect;
  using TkvCustomDocumentEngine::CreateOutputFile;
  using TkvCustomDocumentEngine::EngineFileNames;
  using TkvCustomDocumentEngine::GetImageResource;
  using TkvCustomDocumentEngine::ImageResourceCount;
  using TkvCustomDocumentEngine::IsInBand;
  using TkvCustomDocumentEngine::ReorderBiDiText;
  using TkvCustomDocumentEngine::ReplacePageVariables;
  using TkvCustomDocumentEngine::ReplaceVariables;
  using TkvCustomDocumentEngine::SetBandType;
  using TkvCustomDocumentEngine::SortTextItemList;
  using TkvCustomDocumentEngine::UnitRectToNative;
  using TkvCustomDocumentEngine::UnitToNativeX;
  using TkvCustomDocumentEngine::UnitToNativeY;
  using TkvCustomDocumentEngine::WrapText;
  using TkvCustomDocumentEngine::WrapTextList;
  using TkvCustomDocumentEngine::GetTextSize;
  using TkvCustomDocumentEngine::GetAnsiTextSize;
  using TkvCustomDocumentEngine::FNoSorting;
  using TkvCustomDocumentEngine::FTableItem;
  using TkvCustomDocumentEngine::FYFactor;

protected:
  void BeginPageOutput() override { Log("BeginPageOutput", CurrentPage()); }
  void EndPageOutput() override { Log("EndPageOutput", CurrentPage()); }
  void BeginDocumentOutput() override {
    Log("BeginDocumentOutput");
    if (createFiles) CreateFile(FileName() + "." + FileExtension());
  }
  void EndDocumentOutput() override {
    Log("EndDocumentOutput");
    // Looks at secondFile alone, so this file is created even when createFiles is false.
    if (!secondFile.empty()) CreateFile(secondFile);
  }
  void RenderTextItem(TkvTextItem& item) override {
    // Logged once per item, while texts gets one entry per line. An item with three lines gives
    // one call and three entries, which share the item's x and y rather than having a position of
    // their own.
    Log("RenderTextItem", item.X(), item.Y());
    for (int i = 0; i < item.Lines().Count(); ++i) {
      WideString text;
      ReplaceVariables(item.Lines().Strings(i), true, text);
      texts.push_back({CurrentPage(), item.X(), item.Y(), WideToUtf8(text), item.Font().Style(), item.Alignment()});
    }
  }
  void RenderImageItem(TkvImageItem& item) override {
    Log("RenderImageItem", item.IndexNo());
    images.push_back({CurrentPage(), item.IndexNo(), item.DisplayRect()});
  }
  void RenderImageStreamItem(TkvImageStream& item) override { Log("RenderImageStreamItem", item.IndexNo()); }
  // Logged, then laid out by the engine into the calls below.
  void RenderTableItem(TkvTableItem& item) override {
    Log("RenderTableItem");
    TkvCustomPlainSheetEngine::RenderTableItem(item);
  }
  // As with tables, the call to the base class is what makes the contents appear in the log; the
  // item would otherwise leave only its own name.
  void RenderParagraphItem(TkvParagraphItem& item) override {
    Log("RenderParagraphItem");
    TkvCustomPlainSheetEngine::RenderParagraphItem(item);
  }
  void RenderOtherItem(TkvDocumentItem&) override { Log("RenderOtherItem"); }
  void RenderClipItem(TkvClipItem&) override { Log("RenderClipItem"); }
  void RenderPathItem(TkvPathItem&) override { Log("RenderPathItem"); }
  void RenderPolyPolygonItem(TkvPolyPolygonItem&) override { Log("RenderPolyPolygonItem"); }
  void RenderEOFItem(TkvEOFItem&) override { Log("RenderEOFItem"); }
  void RenderPolyDrawItem(TkvPolyDrawItem&) override { Log("RenderPolyDrawItem"); }
  void RenderLine(const TPen& pen, double x1, double y1, double x2, double y2) override {
    // The pen's width comes before the coordinates: "RenderLine 1 20 30 40 50" is a line of width
    // 1 from (20, 30) to (40, 50).
    Log("RenderLine", pen.Width(), x1, y1, x2, y2);
  }
  void RenderRectangle(const TPen& pen, const TBrush* brush, double x1, double y1, double x2, double y2) override {
    // A null brush means that only the outline is drawn. The first number is the pen style's enum
    // value, not a width as in RenderLine.
    Log(brush ? "RenderRectangle filled" : "RenderRectangle", static_cast<int>(pen.Style()), x1, y1, x2, y2);
  }
  void RenderRoundRect(const TPen&, const TBrush*, double x1, double y1, double x2, double y2, double x3,
                       double y3) override {
    Log("RenderRoundRect", x1, y1, x2, y2, x3, y3);
  }
  void RenderEllipse(const TPen&, const TBrush*, double x1, double y1, double x2, double y2) override {
    Log("RenderEllipse", x1, y1, x2, y2);
  }
  void RenderPolygon(const TkvPoints&, int count, bool closed, const TPen&, const TBrush*) override {
    // Only the count is logged, so tests cannot compare the points themselves through calls.
    Log(closed ? "RenderPolygon closed" : "RenderPolygon open", count);
  }
  void RenderPolyShapeItem(TkvPolyShapeItem&, bool closed) override {
    Log(closed ? "RenderPolyShapeItem closed" : "RenderPolyShapeItem open");
  }
  void RenderArc(const TPen&, double x1, double, double, double, double, double, double, double y4) override {
    // Of the eight coordinates only the first and last are logged, here and for pies and chords;
    // differences in the six between them do not show.
    Log("RenderArc", x1, y4);
  }
  void RenderPie(const TPen&, const TBrush*, double x1, double, double, double, double, double, double,
                 double y4) override {
    Log("RenderPie", x1, y4);
  }
  void RenderChord(const TPen&, const TBrush*, double x1, double, double, double, double, double, double,
                   double y4) override {
    Log("RenderChord", x1, y4);
  }
  void RenderPolyBezier(const TkvPoints&, int count, const TPen&) override { Log("RenderPolyBezier", count); }
  void OpenCreatedFile(const std::string& fileName) override { opened.push_back(fileName); }
  bool IsImageFormatSupported(TkvOutputImageFormat format, std::string&) override {
    // With refuseCCITT set, just the two CCITT formats are turned down, and the string argument is
    // left untouched. Other formats are accepted either way.
    return !(refuseCCITT && (format == TkvOutputImageFormat::ifCCITT3 || format == TkvOutputImageFormat::ifCCITT4));
  }

private:
  template <typename... Args>
  void Log(const std::string& name, Args... args) {
    std::ostringstream line;
    // The fold below adds a space and the value for each argument, so a name without arguments
    // stays bare. Doubles use the stream's default six significant digits: 2.0 is written as "2"
    // and 0.1234567 as "0.123457". Expected strings in tests have to be written the same way.
    line << name;
    ((line << ' ' << args), ...);
    calls.push_back(line.str());
  }
  void CreateFile(const std::string& name) {
    // The file is created through the engine's own CreateOutputFile, and its name is entered in
    // EngineFileNames only once that call has returned.
    auto stream = CreateOutputFile(name);
    EngineFileNames().Add(name);
    stream->WriteString("data");
  }
};

// Calls recorded so far whose text starts with prefix.
inline std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
  std::vector<std::string> result;
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  // "RenderRectangle" therefore also finds "RenderRectangle filled", and "RenderPoly" finds
  // polygons as well as Bézier curves. Matches keep their recorded order.
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0) result.push_back(call);
  return result;
}

}  // namespace engine_test

}  // namespace seitenwerk
