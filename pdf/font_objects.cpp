// The document's font table: finding or creating the font object for a run of text, the font
// entries of the resource dictionary, and writing every font's objects at the end.

#include "fonts/kvPDFFont3.h"
#include "pdf/PdfFormatting.h"
#include "pdf/kvCstPDFEng.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

namespace {

enum class TProgram { None, Whole, Subset };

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
  auto font = std::make_unique<TkvPDFFont>(AFont, GetNewObjNo(), AIsCID, subset, true);
  font->SetIsIdentityH(AIsIdentityH);
  FFontTable.push_back(std::move(font));
  return static_cast<int>(FFontTable.size()) - 1;
}

std::string TkvCustomPDFEngine::GetFontResourceEntries() const {
  if (FFontTable.empty()) return {};
  std::string text = "/Font <<";
  for (std::size_t i = 0; i < FFontTable.size(); ++i)
    text += "/F" + std::to_string(i) + " " + FormatObjRef(FFontTable[i]->FontInfo().FfiFontObjRef) + " ";
  return text + ">>\r\n";
}

namespace {

// Which program a font embeds. A font made a subset embeds its subset; otherwise the whole
// program when embedding is on, and always for a Type0 font (see LookupFont).
TProgram ProgramOf(const TkvPDFFont& font, TkvTTFontEmbedding embedding, bool excluded) {
  if (excluded || font.FontInfo().FfiType != TkvFontType::ftTrueType) return TProgram::None;
  if (font.Subset()) return TProgram::Subset;
  if (embedding != TkvTTFontEmbedding::etfNone || font.FontEncoding() == TkvFontEncoding::feCID)
    return TProgram::Whole;
  return TProgram::None;
}

}  // namespace

void TkvCustomPDFEngine::WriteFontStream(const std::string& dictionary, TMemoryStream& source, int objNo,
                                         bool indirectLength) {
  std::string text = dictionary + "/Length\r\n";
  int lengthObjNo = 0;
  if (indirectLength || Compression().Enabled()) {
    lengthObjNo = GetNewObjNo();
    text += FormatObjRef(lengthObjNo);
  }
  TMemoryStream data;
  const std::int64_t length = CompressStream(source, data, Compression().Level(), Compression().Enabled());
  if (lengthObjNo == 0) text += std::to_string(length);
  if (Compression().Enabled()) text += "/Filter/FlateDecode";
  WriteObject(text, objNo, false);
  FWriter->WriteText("stream\r\n");
  EncryptStream(data, length, 0, objNo);
  FWriter->Output().CopyFrom(data, 0);
  FWriter->WriteText("\r\nendstream\r\nendobj\r\n");
  if (lengthObjNo != 0) WriteObject(std::to_string(length), lengthObjNo, true);
}

void TkvCustomPDFEngine::WriteFontProgram(TkvPDFFont& font, bool subset, int objNo) {
  TkvExtMemStream program;
  if (subset)
    font.GetFontFile2Subset(program);
  else
    font.GetFontFile2(program);
  WriteFontStream("/Length1 " + std::to_string(program.Size()), program, objNo, false);
}

void TkvCustomPDFEngine::WriteFontObjects() {
  const TkvTTFontEmbedding embedding = Preferences().EmbedTrueTypeFonts();
  for (std::size_t i = 0; i < FFontTable.size(); ++i) {
    TkvPDFFont& font = *FFontTable[i];
    const TkvPDFFontInfo& info = font.FontInfo();
    const TProgram program = ProgramOf(font, embedding, IsFontEmbedExcluded(font.Font().Name()));
    int programObjNo = 0;
    if (font.FontEncoding() == TkvFontEncoding::feCID) {
      if (info.FfiType != TkvFontType::ftTrueType) continue;
      const int unicodeObjNo = GetNewObjNo();
      const int descendantObjNo = GetNewObjNo();
      WriteObject(font.GetType0FontDictionary(static_cast<int>(i), FormatObjRef(unicodeObjNo),
                                              FormatObjRef(descendantObjNo)),
                  info.FfiFontObjRef, true);
      const int descriptorObjNo = GetNewObjNo();
      const auto token = [&](const std::string& text) {
        return "<" + HexOfBytes(EncryptString(text, descendantObjNo, 0)) + ">";
      };
      WriteObject("<<" +
                      font.GetCIDFontDictionary(FormatObjRef(descriptorObjNo),
                                                token(TkvPDFFont::GetCIDFontRegistryEntry()),
                                                token(TkvPDFFont::GetCIDFontOrderingEntry())) +
                      ">>",
                  descendantObjNo, true);
      if (program != TProgram::None) programObjNo = GetNewObjNo();
      WriteObject(font.GetFontDescriptor(programObjNo ? FormatObjRef(programObjNo) : std::string()),
                  descriptorObjNo, true);
      TMemoryStream cmap;
      font.GetCMap(cmap);
      WriteFontStream("", cmap, unicodeObjNo, true);
    } else {
      const int descriptorObjNo = GetNewObjNo();
      if (info.FfiType != TkvFontType::ftTrueType) continue;
      const std::string name = (font.Subset() ? font.SubsetTag() + "+" : std::string()) + EncodeFontName(font.BaseFont());
      WriteObject("/Type /Font/Subtype /TrueType/Name /F" + std::to_string(i) + "/BaseFont /" + name +
                      " /Encoding /WinAnsiEncoding/FirstChar 32/LastChar 255/Widths [" + font.GetWidthsText() +
                      "]/FontDescriptor " + FormatObjRef(descriptorObjNo) + "\r\n",
                  info.FfiFontObjRef, true);
      const TRect& box = info.FfiFontBBox;
      std::string descriptor = "/Type /FontDescriptor/FontName /" + name + " /Flags " +
                               std::to_string(info.FfiFlags) + "/FontBBox[" + std::to_string(box.Left) + " " +
                               std::to_string(box.Bottom) + " " + std::to_string(box.Right) + " " +
                               std::to_string(box.Top) + "]";
      descriptor += "/Ascent " + FormatNumberShort(info.FfiAscent) + "/Descent " +
                    FormatNumberShort(info.FfiDescent) + "/CapHeight " + FormatNumberShort(info.FfiCapHeight) +
                    "/AvgWidth " + std::to_string(info.FfiAvgWidth) + "/MaxWidth " +
                    std::to_string(info.FfiMaxWidth) + "/MissingWidth " + std::to_string(info.FfiMaxWidth) +
                    "/StemH " + std::to_string(info.FfiStemV) + "/StemV " + std::to_string(info.FfiStemV) +
                    "/ItalicAngle " + std::to_string(info.FfiItalicAngle);
      if (program != TProgram::None) {
        programObjNo = GetNewObjNo();
        descriptor += "/FontFile2 " + FormatObjRef(programObjNo);
      }
      WriteObject(descriptor + "\r\n", descriptorObjNo, true);
    }
    if (program != TProgram::None) WriteFontProgram(font, program == TProgram::Subset, programObjNo);
  }
}

}  // namespace seitenwerk
