// Text items as PDF text objects. A line is analysed into runs of one script and direction,
// neighbouring runs that can share a font are merged, and each run becomes one BT … ET block in
// the font object it needs, spaced so that the PDF line is as wide as the screen draws it.

#include <cmath>
#include <cstdio>

#include "pdf/PdfFormatting.h"
#include "pdf/TextRuns.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Screen.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {

// A line's text without the line break that wrapping leaves at its end.
WideString WithoutLineBreak(WideString text) {
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
  return text;
}

bool IsVerticalCJK(const TkvRunStore& run) {
  return !run.RunText.empty() && run.RunText.front() >= 0x4E00 && run.RunText.front() <= 0x9FFF &&
         run.Font.Name().starts_with(u"@");
}

std::string HexOfGlyph(std::uint16_t id) {
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(id));
  return buffer;
}

// The bytes of a simple run: every character lies in 32..255 and is its own code.
std::string SingleByteText(const WideString& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t c : text) bytes += static_cast<char>(c & 0xFF);
  return bytes;
}

// What character spacing applies to: the characters of a simple run, the glyphs of a shaped one.
int RunUnits(const TkvRunStore& run) {
  return run.RunInfo.ScriptProcessingRequired ? run.GlyphInfoList->Count() : static_cast<int>(run.RunText.size());
}

// Stands for a glyph that no character produced: the font object gives it no ToUnicode entry.
constexpr char16_t kNoCharacter = 0xFFFF;

// The character each glyph of a shaped run stands for, one code point per glyph: the characters
// of a cluster go, in logical order, to the cluster's glyphs in glyph order. NeedsActualText is
// set when that loses characters (ligatures), so the run's text must travel alongside its glyphs.
WideString GlyphCharacters(const TkvRunStore& run, bool& NeedsActualText) {
  const int glyphCount = run.GlyphInfoList->Count();
  const WideString& text = run.RunText;
  std::vector<WideString> slots(static_cast<std::size_t>(glyphCount), WideString(1, kNoCharacter));
  NeedsActualText = false;
  auto joined = [&] {
    WideString characters;
    for (const WideString& slot : slots) characters += slot;
    return characters;
  };
  if (run.LogClust.size() != text.size()) {
    for (std::size_t i = 0; i < slots.size() && i < text.size(); ++i) slots[i] = WideString(1, text[i]);
    NeedsActualText = slots.size() != text.size();
    return joined();
  }
  // The code points of each cluster, each as the code units of the text it covers.
  std::vector<std::vector<WideString>> clusterCharacters(static_cast<std::size_t>(glyphCount));
  for (std::size_t j = 0; j < text.size(); ++j) {
    std::size_t units = 1;
    if (text[j] >= 0xD800 && text[j] < 0xDC00 && j + 1 < text.size() && text[j + 1] >= 0xDC00 && text[j + 1] <= 0xDFFF &&
        run.LogClust[j] == run.LogClust[j + 1])
      units = 2;
    if (run.LogClust[j] < glyphCount)
      clusterCharacters[run.LogClust[j]].push_back(text.substr(j, units));
    else
      NeedsActualText = true;
    j += units - 1;
  }
  for (int start = 0; start < glyphCount;) {
    int end = start + 1;
    while (end < glyphCount && clusterCharacters[static_cast<std::size_t>(end)].empty()) ++end;
    const auto& members = clusterCharacters[static_cast<std::size_t>(start)];
    if (members.size() > static_cast<std::size_t>(end - start)) NeedsActualText = true;
    for (std::size_t i = 0; i < members.size() && start + static_cast<int>(i) < end; ++i)
      slots[static_cast<std::size_t>(start) + i] = members[i];
    start = end;
  }
  return joined();
}

// Marked content that gives readers the run's text where its glyphs cannot.
std::string ActualTextSpan(const WideString& text) { return "/Span<</ActualText<FEFF" + HexOfUTF16(text) + ">>>BDC "; }

std::string RenderModeOperators(const TkvTextEffects& effects, double size) {
  std::string text;
  switch (effects.TextRenderMode()) {
    case TkvTextRenderMode::trmFill: text = "0 Tr"; break;
    case TkvTextRenderMode::trmStroke: text = "1 Tr"; break;
    case TkvTextRenderMode::trmFillStroke: text = "2 Tr"; break;
  }
  if (effects.TextRise() != TkvTextRise::trNormal)
    text.append(" ").append(FormatNumber(effects.TextRise() == TkvTextRise::trSuperscript ? size / 2 : -size / 2)).append(" Ts");
  return text;
}

}  // namespace

std::string PDFFontEncodingName(TkvPDFFontEncoding encoding) {
  switch (encoding) {
    case TkvPDFFontEncoding::feWinAnsiEncoding: return "WinAnsiEncoding";
    case TkvPDFFontEncoding::feMacRomanEncoding: return "MacRomanEncoding";
    case TkvPDFFontEncoding::feMacExpertEncoding: return "MacExpertEncoding";
    case TkvPDFFontEncoding::feStandardEncoding: return "StandardEncoding";
    case TkvPDFFontEncoding::fePDFDocEncoding: return "PDFDocEncoding";
  }
  return "WinAnsiEncoding";
}

const WideString& TkvCustomPDFEngine::InstalledSpelling(const WideString& faceName) {
  if (const auto known = FInstalledSpelling.find(faceName); known != FInstalledSpelling.end()) return known->second;
  const WideString* installed = InstalledFamilySpelling(faceName);
  return FInstalledSpelling.emplace(faceName, installed ? *installed : faceName).first->second;
}

void TkvCustomPDFEngine::RenderTextItem(TkvTextItem& Item) {
  WideString lines;
  for (int i = 0; i < Item.Lines().Count(); ++i) lines += Item.Lines().Strings(i);
  WideString text;
  ReplaceVariables(lines, true, text);
  text = WithoutLineBreak(text);
  if (text.empty()) return;

  TFont font = Item.Font();
  font.SetName(InstalledSpelling(font.Name()));
  // A vertical ("@") face exists where the face it turns is installed, so that face is mapped.
  const bool vertical = font.Name().starts_with(u"@");
  if (vertical) font.SetName(font.Name().substr(1));
  MapFont().GetTrueTypeFont(text, font);
  if (vertical && !font.Name().starts_with(u"@")) font.SetName(u"@" + font.Name());
  if (font.Size() < 0) font.SetSize(MapFont().GetFontSize(font));

  FRunFont = font;
  TFont analysisFont = font;
  analysisFont.SetSize(1000);
  // Runs in fallback faces stand on the line's baseline: the ascent is the line face's, measured
  // like a font object measures it (at 1000 points, in whole thousandths of the em).
  const double ascent = std::nearbyint(GetTextMetrics(analysisFont).tmAscent / static_cast<double>(ScreenPixelsPerInch()) * 72);
  FRunAscent = std::abs(font.Size()) * PointsToPixels(ascent) / 1000;
  FCurrentTextObj = &Item;
  FRunTextX = Item.X();
  FRunTextY = Item.Y();
  FRunStoreList.clear();
  FRunStore.reset();

  TkvStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      text, Item.BiDiMode(), analysisFont,
      [this](const WideString& AText, int ARunIndex, int, std::unique_ptr<TkvGlyphInfoList>& AGlyphInfoList,
             const TkvRunInfo& AGlyphDetail, const TkvWordArray& ALogClust) {
        ScriptRunCallback(AText, ARunIndex, AGlyphInfoList, AGlyphDetail, ALogClust);
      },
      MapFont());
  // The runs are written once the analysis is over: a last run that no face can show is never
  // reported, and the runs before it must not be lost with it.
  if (FRunStore) {
    FRunStore->Angle = Item.RotationAngle();
    FRunStoreList.push_back(std::move(FRunStore));
  }
  WriteRunStores(text);
  FCurrentTextObj = nullptr;
}

void TkvCustomPDFEngine::ScriptRunCallback(const WideString& AText, int ARunIndex,
                                           std::unique_ptr<TkvGlyphInfoList>& AGlyphInfoList,
                                           const TkvRunInfo& AGlyphDetail, const TkvWordArray& ALogClust) {
  if (AGlyphDetail.ScriptProcessingRequired && (!AGlyphInfoList || AGlyphInfoList->Count() == 0)) {
    AGlyphInfoList.reset();
    return;
  }
  WideString face = AGlyphDetail.MappedFontName.empty() ? FRunFont.Name() : AGlyphDetail.MappedFontName;
  // The analyser names the installed face a vertical ("@") face turns; the run keeps writing
  // vertically.
  if (FRunFont.Name().starts_with(u"@") && face == FRunFont.Name().substr(1)) face = FRunFont.Name();
  if (FRunStore && ARunIndex > 0 && FRunStore->Font.Name() == face &&
      FRunStore->RunInfo.GlyphType == AGlyphDetail.GlyphType &&
      FRunStore->RunInfo.ScriptProcessingRequired == AGlyphDetail.ScriptProcessingRequired &&
      FRunStore->RunInfo.EndPos == AGlyphDetail.StartPos) {
    FRunStore->RunText += AText;
    // The appended clusters index the glyphs after those already stored.
    const int shift = FRunStore->GlyphInfoList->Count();
    if (AGlyphInfoList)
      while (AGlyphInfoList->Count() > 0) FRunStore->GlyphInfoList->Add(AGlyphInfoList->Extract(0));
    for (const std::uint16_t cluster : ALogClust)
      FRunStore->LogClust.push_back(static_cast<std::uint16_t>(cluster + shift));
    FRunStore->RunInfo.VisAttr.insert(FRunStore->RunInfo.VisAttr.end(), AGlyphDetail.VisAttr.begin(),
                                      AGlyphDetail.VisAttr.end());
    FRunStore->RunInfo.EndPos = AGlyphDetail.EndPos;
    AGlyphInfoList.reset();
    return;
  }
  if (FRunStore) {
    FRunStore->Angle = FCurrentTextObj->RotationAngle();
    FRunStoreList.push_back(std::move(FRunStore));
  }
  FRunStore = std::make_unique<TkvRunStore>();
  FRunStore->Font = FRunFont;
  FRunStore->Font.SetName(face);
  FRunStore->RunInfo = AGlyphDetail;
  FRunStore->RunText = AText;
  if (AGlyphInfoList) {
    FRunStore->GlyphInfoList = std::move(AGlyphInfoList);
    FRunStore->GlyphInfoList->SetOwnsObjects(true);
  }
  FRunStore->LogClust = ALogClust;
}

double TkvCustomPDFEngine::NaturalRunWidth(const TkvRunStore& Run) {
  const double size = std::abs(Run.Font.Size());
  double width = 0;
  if (Run.RunInfo.ScriptProcessingRequired) {
    for (int g = 0; g < Run.GlyphInfoList->Count(); ++g) width += Run.GlyphInfoList->Items(g)->AdvWidth();
    return width * size / 1000;
  }
  const TkvPDFFont& pdfFont = *FFontTable[static_cast<std::size_t>(LookupFont(Run.Font, false))];
  for (const char16_t c : Run.RunText) {
    if (c >= 32 && c <= 255)
      width += PointsToPixels(pdfFont.FontInfo().FfiWidths[c - 32]) * size / 1000;
    else
      width += GetWideTextSize(WideString(1, c), Run.Font).Width;
  }
  return width;
}

void TkvCustomPDFEngine::WriteRunStores(const WideString& Text) {
  TkvTextItem& item = *FCurrentTextObj;
  const auto runCount = FRunStoreList.size();
  bool anyComplex = false;
  double natural = 0;
  int units = 0;
  std::vector<double> naturalWidths;
  for (const auto& run : FRunStoreList) {
    anyComplex = anyComplex || (run->RunInfo.ScriptProcessingRequired &&
                                run->RunInfo.GlyphType.Contains(TkvGlyphType::gdComplex));
    naturalWidths.push_back(NaturalRunWidth(*run));
    natural += naturalWidths.back();
    units += RunUnits(*run);
  }
  // Spread the difference to the screen's width of the line over the gaps between characters
  // (glyphs of shaped runs). Shaped runs are laid out at 1000 points, without the screen's
  // hinting, so they need it as much as simple ones; only complex scripts keep their shaped
  // advances, where glyphs join or stack.
  double cs = 0;
  if (!anyComplex && !item.IsFromMetafile() && units >= 2)
    cs = (GetWideTextSize(Text, FRunFont).Width - natural) / (units - 1);

  // The line's right end stands at X for right-to-left and right-aligned lines.
  const bool rightToLeft = item.BiDiMode() == TBiDiMode::bdRightToLeft;
  if (!item.IsFromMetafile() && (rightToLeft || item.Alignment() == TkvHAlignment::haRight)) {
    double width = 0;
    for (std::size_t k = 0; k < runCount; ++k) {
      const double gaps = RunUnits(*FRunStoreList[k]) - (k + 1 == runCount ? 1 : 0);
      width += naturalWidths[k] + cs * gaps;
    }
    FRunTextX -= width;
  }

  const double lineLeft = ConvertX(FRunTextX);
  const double lineTop = ConvertY(CurrentPage(), FRunTextY);
  for (std::size_t k = 0; k < runCount; ++k)
    WriteRun(*FRunStoreList[k], static_cast<int>(k), cs, k + 1 == runCount);

  if (Preferences().ActiveHyperLinks() && item.RotationAngle() % 360 == 0 && runCount > 0 &&
      !IsVerticalCJK(*FRunStoreList.front())) {
    const double height = GetWideTextSize(Text, FRunFont).Height * FPixelToPointMultiplier;
    // A line of simple runs is laid out by its font's widths and the character spacing, so its
    // words stand exactly there; shaped lines are measured as the screen lays them out.
    bool allSimple = true;
    for (const auto& run : FRunStoreList) allSimple = allSimple && !run->RunInfo.ScriptProcessingRequired;
    std::function<double(std::size_t)> prefixWidth = [&](std::size_t count) {
      return static_cast<double>(GetWideTextSize(Text.substr(0, count), FRunFont).Width);
    };
    if (allSimple) {
      const TkvPDFFont& pdfFont = *FFontTable[static_cast<std::size_t>(LookupFont(FRunStoreList.front()->Font, false))];
      const double size = std::abs(FRunFont.Size());
      prefixWidth = [&, size](std::size_t count) {
        double width = cs * static_cast<double>(count);
        for (std::size_t i = 0; i < count && i < Text.size(); ++i)
          width += Text[i] >= 32 && Text[i] <= 255 ? PointsToPixels(pdfFont.FontInfo().FfiWidths[Text[i] - 32]) * size / 1000
                                                   : GetWideTextSize(WideString(1, Text[i]), FRunFont).Width;
        return width;
      };
    }
    AddLinkAnnotations(Text, prefixWidth, lineLeft, lineTop, lineTop - height);
  }
  FRunStoreList.clear();
}

void TkvCustomPDFEngine::WriteRun(TkvRunStore& Run, int RunIndex, double CharSpacing, bool IsLastRun) {
  TkvTextItem& item = *FCurrentTextObj;
  double angle = Run.Angle;
  const bool identityH = !IsVerticalCJK(Run);
  if (!identityH) angle += 90;
  const bool isCID = Run.RunInfo.ScriptProcessingRequired;
  const int fontIndex = LookupFont(Run.Font, isCID, identityH);
  TkvPDFFont& pdfFont = *FFontTable[static_cast<std::size_t>(fontIndex)];
  bool needsActualText = false;
  if (isCID)
    pdfFont.AddUsedGlyphs(GlyphCharacters(Run, needsActualText), *Run.GlyphInfoList);
  else
    pdfFont.AddUsedCharacters(Run.RunText);
  const TkvPDFFontInfo& info = pdfFont.FontInfo();
  const double size = std::abs(Run.Font.Size());
  const double m = FPixelToPointMultiplier;
  const double rx = static_cast<double>(InputXRes()) / ScreenPixelsPerInch();
  const double theta = DegToRad(angle);
  const double cosT = std::cos(theta), sinT = std::sin(theta);

  TkvRunGeometry g;
  g.X0 = ConvertX(FRunTextX);
  g.Y0 = ConvertY(CurrentPage(), FRunTextY);
  g.Ascent = g.Y0 - ConvertY(CurrentPage(), FRunTextY + FRunAscent / rx);
  g.OriginX = g.X0 + g.Ascent * sinT;
  g.OriginY = g.Y0 - g.Ascent * cosT;
  const TTextSize extent = GetWideTextSize(Run.RunText, Run.Font);
  const double w = m * extent.Width, h = m * extent.Height;
  g.TLx = g.X0, g.TLy = g.Y0;
  g.TRx = g.X0 + w * cosT, g.TRy = g.Y0 + w * sinT;
  g.BLx = g.X0 + h * sinT, g.BLy = g.Y0 - h * cosT;
  g.BRx = g.BLx + w * cosT, g.BRy = g.BLy + w * sinT;
  WriteContent("\r\n" + GetTextBackground(item.Brush(), g) + "\r\n");

  const double c = PixelsToPoints(CharSpacing);
  double runWidth = NaturalRunWidth(Run) + CharSpacing * (RunUnits(Run) - (IsLastRun ? 1 : 0));
  if (info.FfiType == TkvFontType::ftTrueType) {
    const bool spaced = Preferences().ApplyEmfCharSpacing() && item.IsFromMetafile() &&
                        item.FCharSpaceArray.size() >= static_cast<std::size_t>(Run.RunInfo.EndPos);
    std::string show;
    if (spaced) {
      show = GetSpacedShowText(Run, pdfFont, runWidth);
    } else if (isCID) {
      show = "<";
      for (int i = 0; i < Run.GlyphInfoList->Count(); ++i) show += HexOfGlyph(Run.GlyphInfoList->Items(i)->ID());
      show += "> Tj";
    } else {
      show = "(" + SingleByteText(EscapeLiteralString(Run.RunText)) + ") Tj";
    }
    // Tc belongs to the text state that each run's Q restores, so later runs set it again.
    std::string s;
    if (RunIndex == 0)
      s = " 0 Tw\r\n" + FormatNumber(c) + " Tc" + "\r\n";
    else if (c != 0)
      s = FormatNumber(c) + " Tc" + "\r\n";
    s += needsActualText ? ActualTextSpan(Run.RunText) + show + " EMC" : show;
    std::string position;
    if (angle != 0 && angle != 360)
      position = FormatNumber(cosT) + " " + FormatNumber(sinT) + " " + FormatNumber(-sinT) + " " +
                 FormatNumber(cosT) + " " + FormatNumber(g.OriginX) + " " + FormatNumber(g.OriginY) + " Tm " +
                 "\r\n" + s + "\r\n" + "ET Q " + "\r\n";
    else
      position = FormatNumber(g.OriginX) + " " + FormatNumber(g.OriginY) + " Td " + s + "\r\n" + "ET Q " + "\r\n";
    std::string head = "\r\n q ";
    head.append(GetTextClip(item)).append("BT\r\n").append(RenderModeOperators(item.TextEffects(), size)).append("\r\n");
    head.append(FormatColor(Run.Font.Color())).append(" rg\r\n/F").append(std::to_string(fontIndex)).append(" ");
    head.append(std::to_string(static_cast<int>(size))).append(" Tf\r\n");
    WriteContent(head + position);
  }

  const double scale = static_cast<double>(ScreenPixelsPerInch()) / InputXRes();
  FRunTextX += cosT * scale * runWidth;
  FRunTextY -= sinT * scale * runWidth;
  WriteContent(GetTextDecorations(Run, pdfFont, g, angle, runWidth));
}

std::string TkvCustomPDFEngine::GetTextClip(const TkvTextItem& Item) const {
  if (!Item.IsClipRect()) return "";
  const TkvRect& r = Item.ClipRect();
  const double m = FPixelToPointMultiplier;
  const double rx = static_cast<double>(InputXRes()) / ScreenPixelsPerInch();
  const double ry = static_cast<double>(InputYRes()) / ScreenPixelsPerInch();
  return FormatNumber(ConvertX(r.Left)) + " " + FormatNumber(ConvertY(CurrentPage(), r.Bottom)) + " " +
         FormatNumber((r.Right - r.Left) * m * rx) + " " + FormatNumber((r.Bottom - r.Top) * m * ry) + " re W n" +
         "\r\n";
}

}  // namespace seitenwerk
