// Creating a font object: its metrics record, its base font name, the lists it records the
// text's use in; and the comparisons of the writer's lookup.

#include <cstdlib>

#include "fonts/kvPDFFont3.h"
#include "platform/base/Unicode.h"
#include "platform/text/FontCharsets.h"

namespace seitenwerk {

// Line sizes taken from the font's own size. LoadFontInfo keeps them for a face that is not
// TrueType and replaces them with measured values otherwise.
TkvPDFFontInfo::TkvPDFFontInfo(const TFont& AFont)
    : FfiStrikeoutSize(AFont.Size() / 20),
      FfiStrikeoutPosition(std::abs(AFont.Height()) / 5),
      FfiUnderscoreSize(AFont.Size() / 10) {}

WideString InstalledFaceName(const WideString& AFaceName) {
  return AFaceName.starts_with(u'@') ? AFaceName.substr(1) : AFaceName;
}

TFontCharset CharsetFromACP() { return CharsetOfCodePage(AnsiCodePage()); }

TFontCharset SystemAnsiCharset() { return CharsetFromACP(); }

TkvPDFFont::TkvPDFFont(const TFont& AFont, int AFontObjRef, bool AIsCID, bool ASubset, bool ACharset)
    : TkvTrueTypeSubsetter(InstalledFaceName(AFont.Name()), AFont.Style().Contains(TFontStyle::fsBold),
                           AFont.Style().Contains(TFontStyle::fsItalic)),
      FFont(AFont),
      FFontInfo(std::make_unique<TkvPDFFontInfo>(AFont)) {
  // Has to be set before LoadFontInfo, which overwrites the whole record and carries this number
  // across; SubsetTag reads it later.
  FFontInfo->FfiFontObjRef = AFontObjRef;
  LoadFontInfo(ASubset, ACharset);
  MakeBaseFont();
  FSubset = ASubset;
  FFontEncoding = AIsCID ? TkvFontEncoding::feCID : TkvFontEncoding::feWinAnsi;
  // Needs FfiType from LoadFontInfo. The map fills FCID and FCharCode with the face's own pairs,
  // which AddUsedCharacters searches through MappedGlyphOf; a CID font keeps those lists for the
  // glyphs it records, so the map must stay out of them.
  if (FFontInfo->FfiType == TkvFontType::ftTrueType && !AIsCID && ASubset) LoadCharToGlyphMap();
  // An empty glyph range: the first glyph recorded by AddUsedGlyph replaces this start through
  // std::min.
  FFirstGlyph = 2147483647;
  FLastGlyph = 0;
  FIsIdentityH = true;
}

TkvPDFFont::~TkvPDFFont() = default;

void TkvPDFFont::MakeBaseFont() {
  FBaseFont.clear();
  // A space would end a PDF name, so a bold italic "My Face" becomes "MyFace,BoldItalic".
  for (const char ch : WideToAnsi(FFont.Name()))
    if (ch != ' ') FBaseFont += ch;
  if (FFont.Name() == u"Symbol") return;
  const bool bold = FFont.Style().Contains(TFontStyle::fsBold);
  const bool italic = FFont.Style().Contains(TFontStyle::fsItalic);
  if (bold || italic) FBaseFont += ",";
  if (bold) FBaseFont += "Bold";
  if (italic) FBaseFont += "Italic";
}

// Size and charset do not count, so one font object can match text of different sizes.
bool TkvPDFFont::IsEqual(const TFont& AFont) const {
  const auto style = [](const TFont& f, TFontStyle s) { return f.Style().Contains(s); };
  return FFont.Name() == AFont.Name() && style(FFont, TFontStyle::fsBold) == style(AFont, TFontStyle::fsBold) &&
         style(FFont, TFontStyle::fsItalic) == style(AFont, TFontStyle::fsItalic);
}

bool TkvPDFFont::IsEqual(const TFont& AFont, TkvFontEncoding AEncoding, bool AIsIdentityH) const {
  return IsEqual(AFont) && FFontEncoding == AEncoding && FIsIdentityH == AIsIdentityH;
}

std::string TkvPDFFont::SubsetTag() const {
  // Multiplying by a number prime to 26 permutes the 26^6 tags, so that different object
  // numbers always get different tags; the offset keeps small numbers from looking alike.
  constexpr std::uint64_t kTags = 26ull * 26 * 26 * 26 * 26 * 26;
  std::uint64_t n = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(FFontInfo->FfiFontObjRef)) * 7919u +
                     170006837u) % kTags;
  std::string tag(6, 'A');
  // Base-26 digits, filled in from the last letter back: object number 1 gives n = 170014756 and
  // the tag OIBDDC.
  for (int i = 5; i >= 0; --i) {
    tag[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
    n /= 26;
  }
  return tag;
}

}  // namespace seitenwerk
