// The document's font table: finding or creating the font object for a run of text, the font
// entries of the resource dictionary, and writing every font's objects at the end.

#include "fonts/kvPDFFont3.h"
#include "pdf/PdfDictionary.h"
#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

namespace {

enum class TProgram { None, Whole, Subset };

// Which program a font embeds. A font made a subset embeds its subset; otherwise the whole
// program when embedding is on, and always for a Type0 font (see LookupFont).
TProgram ProgramOf(const TkvPDFFont& font, TkvTTFontEmbedding embedding, bool excluded) {
  if (excluded || font.FontInfo().FfiType != TkvFontType::ftTrueType) return TProgram::None;
  if (font.Subset()) return TProgram::Subset;
  if (embedding != TkvTTFontEmbedding::etfNone || font.FontEncoding() == TkvFontEncoding::feCID)
    return TProgram::Whole;
  return TProgram::None;
}

TPdfObjRef FontObj(const TkvPDFFont& font) { return TPdfObjRef(font.FontInfo().FfiFontObjRef); }

}  // namespace

bool TkvCustomPDFEngine::IsFontEmbedExcluded(const WideString& AFaceName) const {
  return FFontEmbedExcludeList.IndexOf(WideToUtf8(AFaceName)) >= 0;
}

int TkvCustomPDFEngine::LookupFont(const TFont& AFont, bool AIsCID, bool AIsIdentityH) {
  const TkvFontEncoding encoding = AIsCID ? TkvFontEncoding::feCID : TkvFontEncoding::feWinAnsi;
  for (std::size_t i = 0; i < FFontTable.size(); ++i)
    if (FFontTable[i]->IsEqual(AFont, encoding, AIsIdentityH)) return static_cast<int>(i);

  const TkvTTFontEmbedding embedding = Preferences().EmbedTrueTypeFonts();
  // A Type0 font's codes are glyph ids of one particular program: without that program no
  // reader can show them, so it is embedded (as a subset) even when embedding is off.
  const bool subset = !IsFontEmbedExcluded(AFont.Name()) &&
                      (embedding == TkvTTFontEmbedding::etfSubset ||
                       (AIsCID && embedding == TkvTTFontEmbedding::etfNone));
  auto font = std::make_unique<TkvPDFFont>(AFont, GetNewObjNo().Number(), AIsCID, subset, true);
  font->SetIsIdentityH(AIsIdentityH);
  FFontTable.push_back(std::move(font));
  return static_cast<int>(FFontTable.size()) - 1;
}

std::string TkvCustomPDFEngine::GetFontResourceEntries() const {
  if (FFontTable.empty()) return {};
  TPdfDictionary text("/Font <<");
  for (std::size_t i = 0; i < FFontTable.size(); ++i)
    text.Add("/F" + std::to_string(i) + " ", FontObj(*FFontTable[i])).Append(" ");
  return std::move(text.Append(">>").EndLine()).Text();
}

void TkvCustomPDFEngine::WriteToUnicode(TkvPDFFont& font, TPdfObjRef obj) {
  TMemoryStream cmap;
  font.GetCMap(cmap);
  WriteStreamObject(obj, PdfBytes(cmap), TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect),
                    [](const TPdfStreamLength& length) {
                      TPdfDictionary text;
                      text.Add("/Length\r\n", length.Value());
                      if (length.Flate) text.Add("/Filter", "/FlateDecode");
                      return std::move(text).Text();
                    });
}

void TkvCustomPDFEngine::WriteFontProgram(TkvExtMemStream& program, TPdfObjRef obj) {
  // A deflated program's length is known only afterwards; a stored one states it directly.
  const bool deflate = Compression().Enabled();
  const TPdfStreamOptions options =
      TPdfStreamOptions::Make(deflate, deflate ? TPdfLengthForm::lfIndirect : TPdfLengthForm::lfDirect);
  WriteStreamObject(obj, PdfBytes(program), options, [&](const TPdfStreamLength& length) {
    TPdfDictionary text;
    text.Add("/Length1 ", program.Size()).Add("/Length\r\n", length.Value());
    if (length.Flate) text.Add("/Filter", "/FlateDecode");
    return std::move(text).Text();
  });
}

void TkvCustomPDFEngine::WriteFontObjects() {
  const TkvTTFontEmbedding embedding = Preferences().EmbedTrueTypeFonts();
  for (std::size_t i = 0; i < FFontTable.size(); ++i) {
    TkvPDFFont& font = *FFontTable[i];
    const TkvPDFFontInfo& info = font.FontInfo();
    TProgram program = ProgramOf(font, embedding, IsFontEmbedExcluded(font.Font().Name()));
    TkvExtMemStream programData;
    if (program == TProgram::Subset) font.GetFontFile2Subset(programData);
    if (program == TProgram::Whole) font.GetFontFile2(programData);
    // A face without a TrueType program (CFF outlines) has nothing to embed: an empty FontFile2
    // is a broken font to every reader, and a subset tag would promise a program.
    if (programData.Size() == 0) {
      program = TProgram::None;
      font.SetSubset(false);
    }
    TPdfObjRef programObj;
    if (font.FontEncoding() == TkvFontEncoding::feCID) {
      if (info.FfiType != TkvFontType::ftTrueType) continue;
      const TPdfObjRef unicodeObj = GetNewObjNo();
      const TPdfObjRef descendantObj = GetNewObjNo();
      WriteObject(font.GetType0FontDictionary(static_cast<int>(i), FormatObjRef(unicodeObj),
                                              FormatObjRef(descendantObj)),
                  FontObj(font), true);
      const TPdfObjRef descriptorObj = GetNewObjNo();
      const auto token = [&](const std::string& text) {
        return std::string("<").append(HexOfBytes(EncryptString(text, descendantObj, 0))).append(">");
      };
      WriteObject("<<" +
                      font.GetCIDFontDictionary(FormatObjRef(descriptorObj),
                                                token(TkvPDFFont::GetCIDFontRegistryEntry()),
                                                token(TkvPDFFont::GetCIDFontOrderingEntry())) +
                      ">>",
                  descendantObj, true);
      if (program != TProgram::None) programObj = GetNewObjNo();
      WriteObject(font.GetFontDescriptor(programObj.Assigned() ? FormatObjRef(programObj) : std::string()),
                  descriptorObj, true);
      WriteToUnicode(font, unicodeObj);
    } else {
      const TPdfObjRef descriptorObj = GetNewObjNo();
      if (info.FfiType != TkvFontType::ftTrueType) continue;
      const std::string name =
          (font.Subset() ? font.SubsetTag() + "+" : std::string()) + EncodeFontName(font.BaseFont());
      TPdfDictionary dictionary;
      dictionary.Add("/Type /Font/Subtype /TrueType/Name /F", static_cast<int>(i))
          .Add("/BaseFont /", name)
          .Add(" /Encoding /", "WinAnsiEncoding")
          .Add("/FirstChar ", 32)
          .Add("/LastChar ", 255)
          .Add("/Widths ", "[").Append(font.GetWidthsText()).Append("]")
          .Add("/FontDescriptor ", descriptorObj)
          .EndLine();
      WriteObject(dictionary.Text(), FontObj(font), true);

      const TRect& box = info.FfiFontBBox;
      TPdfDictionary descriptor;
      descriptor.Add("/Type /FontDescriptor", "")
          .Add("/FontName /", name)
          .Add(" /Flags ", info.FfiFlags)
          .Add("/FontBBox[", box.Left).Add(" ", box.Bottom).Add(" ", box.Right).Add(" ", box.Top).Append("]")
          .Add("/Ascent ", FormatNumberShort(info.FfiAscent))
          .Add("/Descent ", FormatNumberShort(info.FfiDescent))
          .Add("/CapHeight ", FormatNumberShort(info.FfiCapHeight))
          .Add("/AvgWidth ", info.FfiAvgWidth)
          .Add("/MaxWidth ", info.FfiMaxWidth)
          .Add("/MissingWidth ", info.FfiMaxWidth)
          .Add("/StemH ", info.FfiStemV)
          .Add("/StemV ", info.FfiStemV)
          .Add("/ItalicAngle ", info.FfiItalicAngle);
      if (program != TProgram::None) {
        programObj = GetNewObjNo();
        descriptor.Add("/FontFile2 ", programObj);
      }
      WriteObject(descriptor.EndLine().Text(), descriptorObj, true);
    }
    if (program != TProgram::None) WriteFontProgram(programData, programObj);
  }
}

}  // namespace seitenwerk
