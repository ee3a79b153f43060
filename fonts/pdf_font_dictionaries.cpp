// The texts a font object gives the PDF writer: the Type0 font, its CIDFontType2 descendant and
// font descriptor, the width texts, and the ToUnicode CMap of the recorded glyphs.

#include <cstdio>

#include "fonts/kvPDFFont3.h"
#include "platform/base/NumberText.h"

namespace seitenwerk {

namespace {

// Upper-case hexadecimal with at least four digits.
std::string Hex4(std::uint32_t value) {
  // The longest 32-bit result, eight digits and the terminator, fits the buffer.
  char text[12];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

// The Type0 font, its descendant and the descriptor all take their name from here, so the three
// agree.
std::string TkvPDFFont::TaggedName() const { return (FSubset ? SubsetTag() + "+" : std::string()) + FBaseFont; }

std::string TkvPDFFont::GetType0FontDictionary(int AFontNo, const std::string& AUnicodeObjRef,
                                               const std::string& ADesFontObjRef) const {
  return "/Type/Font/Subtype/Type0/Name/F" + std::to_string(AFontNo) + "/BaseFont/" + TaggedName() +
         (FIsIdentityH ? "/Encoding/Identity-H" : "/Encoding/Identity-V") + "/ToUnicode " + AUnicodeObjRef +
         "/DescendantFonts [" + ADesFontObjRef + "]\r\n";
}

// One group per recorded glyph, such as 36[722], in recording order. FWidths runs parallel to
// FCID; a glyph beyond its end gets 0. A fixed-pitch face gives no text, as /DW covers it.
std::string TkvPDFFont::GetCIDWidths() const {
  if (FFontInfo->FfiIsFixedPitch) return {};
  std::string text;
  for (std::size_t i = 0; i < FCID.size(); ++i)
    text += std::to_string(FCID[i]) + "[" + std::to_string(i < FWidths.size() ? FWidths[i] : 0) + "]";
  return text;
}

// Registry and AOrdering are inserted straight after their keys, so the caller has to pass them
// with their string delimiters, as in (Adobe).
std::string TkvPDFFont::GetCIDFontDictionary(const std::string& AFontDescriptorRef, const std::string& Registry,
                                             const std::string& AOrdering) const {
  std::string text = "/Type/Font/Subtype/CIDFontType2/BaseFont/" + TaggedName() + "/FontDescriptor " +
                     AFontDescriptorRef + "/CIDSystemInfo<</Registry" + Registry + "/Ordering" + AOrdering +
                     "/Supplement 0>>";
  if (!FFontInfo->FfiIsFixedPitch) text += "/W [" + GetCIDWidths() + "]";
  // A fixed-pitch font gets no /W array, so /DW is the width of all its glyphs: that of the first
  // recorded glyph, or FfiMaxWidth when nothing is recorded or that width is 0.
  const bool firstWidth = FFontInfo->FfiIsFixedPitch && !FWidths.empty() && FWidths.front() != 0;
  return text + "/DW " + std::to_string(firstWidth ? FWidths.front() : FFontInfo->FfiMaxWidth) +
         "/CIDToGIDMap/Identity";
}

std::string TkvPDFFont::GetFontDescriptor(const std::string& AFontFile2Obj) const {
  const TkvPDFFontInfo& info = *FFontInfo;
  const TRect& box = info.FfiFontBBox;
  std::string text = "/Type/FontDescriptor/FontName/" + TaggedName() + "/Flags " + std::to_string(info.FfiFlags) +
                     "/FontBBox [" + std::to_string(box.Left) + " " + std::to_string(box.Bottom) + " " +
                     std::to_string(box.Right) + " " + std::to_string(box.Top) + "]";
  text += "/Ascent " + FormatNumberShort(info.FfiAscent) + "/Descent " + FormatNumberShort(info.FfiDescent) +
          "/CapHeight " + FormatNumberShort(info.FfiCapHeight) + "/AvgWidth " + std::to_string(info.FfiAvgWidth) +
          "/MaxWidth " + std::to_string(info.FfiMaxWidth) + "/MissingWidth " + std::to_string(info.FfiMaxWidth) +
          "/StemV " + std::to_string(info.FfiStemV) + "/ItalicAngle " + std::to_string(info.FfiItalicAngle);
  if (!AFontFile2Obj.empty()) text += "/FontFile2 " + AFontFile2Obj;
  return text + "\r\n";
}

// The first entry belongs to code 32, as MeasureFace fills the array from there.
std::string TkvPDFFont::GetWidthsText() const {
  std::string text;
  for (std::size_t i = 0; i < FFontInfo->FfiWidths.size(); ++i) {
    if (i > 0) text += " ";
    text += std::to_string(FFontInfo->FfiWidths[i]);
  }
  return text;
}

void TkvPDFFont::GetCMap(TMemoryStream& AMemStream) {
  if (FCID.empty()) return;
  std::string entries;
  int count = 0;
  for (std::size_t i = 0; i < FCID.size(); ++i) {
    // A glyph recorded without a character has no text to map to. It is left out of the count too,
    // which must equal the number of entries in the range block.
    if (FCharCode[i] == kNoCharacter) continue;
    const std::string glyph = Hex4(FCID[i]);
    const char32_t c = FCharCode[i];
    // A character beyond U+FFFF is written as a UTF-16 surrogate pair: U+1F600 leaves F600, whose
    // upper bits give D83D and lower ten bits DE00, so the text is D83DDE00.
    const std::string unicode =
        c < 0x10000 ? Hex4(c) : Hex4(0xD800 + ((c - 0x10000) >> 10)) + Hex4(0xDC00 + ((c - 0x10000) & 0x3FF));
    entries += "<" + glyph + "><" + glyph + "><" + unicode + ">\r\n";
    ++count;
  }
  // Put together after the loop because the count stands before the entries. The code space runs
  // from the lowest to the highest glyph that AddUsedGlyph has recorded.
  FPDFCMap +=
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n"
      "<</Registry(Adobe)/Ordering(UCS)/Supplement 0>> def\r\n/CMapName /Adobe-Identity-UCS def\r\n"
      "/CMapType 2 def\r\n1 begincodespacerange\r\n<" +
      Hex4(static_cast<std::uint32_t>(FFirstGlyph)) + "><" + Hex4(static_cast<std::uint32_t>(FLastGlyph)) +
      ">\r\nendcodespacerange\r\n" + std::to_string(count) + " beginbfrange\r\n" + entries +
      "endbfrange\r\nendcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end";
  AMemStream.WriteString(FPDFCMap);
}

}  // namespace seitenwerk
