#include "fonts/kvMLang.h"

#include <fontconfig/fontconfig.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <array>
#include <bit>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/text/FontCharsets.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {
// The Windows code pages behind the bits of ulCodePageRange1, with a language that fontconfig
// knows for each.
struct TCodePageBit {
  int Bit;
  const char* Converter;
  const char* Language;
};
constexpr std::array<TCodePageBit, 14> kCodePageBits{{
    {0, "windows-1252", "en"},
    {1, "windows-1250", "pl"},
    {2, "windows-1251", "ru"},
    {3, "windows-1253", "el"},
    {4, "windows-1254", "tr"},
    {5, "windows-1255", "he"},
    {6, "windows-1256", "ar"},
    {7, "windows-1257", "lt"},
    {8, "windows-1258", "vi"},
    {16, "windows-874", "th"},
    {17, "windows-932", "ja"},
    {18, "windows-936", "zh-cn"},
    {19, "windows-949", "ko"},
    {20, "windows-950", "zh-tw"},
}};

struct TConverterDeleter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Which code pages hold a character, asked once per character of the converters.
class TCodePageTable {
public:
  TCodePageTable() {
    for (std::size_t i = 0; i < kCodePageBits.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      FConverters[i].reset(ucnv_open(kCodePageBits[i].Converter, &status));
      if (U_FAILURE(status)) {
        FConverters[i].reset();
        continue;
      }
      ucnv_setFromUCallBack(FConverters[i].get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
  }

  std::uint32_t CodePagesOf(UChar32 character) {
    const std::lock_guard<std::mutex> guard(FLock);
    const auto found = FCache.find(character);
    if (found != FCache.end()) return found->second;
    std::uint32_t mask = 0;
    // Lone surrogates and non-characters are in no code page.
    if (!U_IS_SURROGATE(character) && character <= 0x10FFFF) {
      UChar units[2];
      int length = 0;
      U16_APPEND_UNSAFE(units, length, character);
      for (std::size_t i = 0; i < kCodePageBits.size(); ++i) {
        UConverter* converter = FConverters[i].get();
        if (!converter) continue;
        ucnv_resetFromUnicode(converter);
        char bytes[8];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUChars(converter, bytes, sizeof bytes, units, length, &status);
        if (U_SUCCESS(status)) mask |= std::uint32_t{1} << kCodePageBits[i].Bit;
      }
    }
    FCache.emplace(character, mask);
    return mask;
  }

private:
  std::mutex FLock;
  std::array<std::unique_ptr<UConverter, TConverterDeleter>, kCodePageBits.size()> FConverters;
  std::unordered_map<UChar32, std::uint32_t> FCache;
};

TCodePageTable& CodePageTable() {
  static TCodePageTable table;
  return table;
}

struct TPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct TFontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// The code pages a family covers: the bits of its faces' OS/2 code-page ranges, and those whose
// language fontconfig finds wholly covered (many newer faces leave the OS/2 bits empty).
std::uint32_t CoveredCodePages(FcPattern* candidate, const WideString& family) {
  std::uint32_t mask = 0;
  for (const TFontCharset charset : FontFamilyCharsets(family)) mask |= CodePageRangeBitOfCharset(charset);
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(candidate, FC_LANG, 0, &languages) == FcResultMatch)
    for (const TCodePageBit& bit : kCodePageBits)
      if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(bit.Language)) == FcLangEqual)
        mask |= std::uint32_t{1} << bit.Bit;
  return mask;
}

class TFontLink final : public IMLangFontLink2 {
public:
  HRESULT GetFontCodePages(const TFont& AFont, std::uint32_t& ACodePages) override {
    ACodePages = GetFontSignature(AFont).fsCsb[0];
    return S_OK;
  }

  HRESULT GetStrCodePages(const WideString& AText, std::uint32_t APriorityCodePages, std::uint32_t& ACodePages,
                          int& AProcessed) override {
    ACodePages = 0;
    AProcessed = 0;
    if (AText.empty()) return E_INVALIDARG;
    TCodePageTable& table = CodePageTable();
    const auto* units = reinterpret_cast<const UChar*>(AText.data());
    const int length = static_cast<int>(AText.size());
    std::uint32_t mask = 0;
    for (int i = 0; i < length;) {
      const int start = i;
      UChar32 character = 0;
      U16_NEXT(units, i, length, character);
      const std::uint32_t pages = table.CodePagesOf(character);
      if (start == 0) {
        mask = pages;
      } else {
        // The text's start ends where its characters share no code page any more, and a start
        // that the priority code pages hold ends where they stop holding it.
        if ((mask & pages) == 0) break;
        if ((mask & APriorityCodePages) != 0 && (pages & APriorityCodePages) == 0) break;
        mask &= pages;
      }
      AProcessed = i;
      if (mask == 0) break;
    }
    ACodePages = mask;
    return S_OK;
  }

  HRESULT MapFont(const TFont& AFont, std::uint32_t ACodePages, char16_t ACharacter, WideString& AFaceName) override {
    AFaceName.clear();
    if (ACodePages == 0) return E_INVALIDARG;
    std::unique_ptr<FcPattern, TPatternDeleter> pattern(FcPatternCreate());
    const std::string family = WideToUtf8(AFont.Name());
    if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const int lowestBit = std::countr_zero(ACodePages);
    for (const TCodePageBit& bit : kCodePageBits)
      if (bit.Bit == lowestBit) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(bit.Language));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        AFont.Style().Contains(TFontStyle::fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT,
                        AFont.Style().Contains(TFontStyle::fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, TFontSetDeleter> candidates(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!candidates) return E_FAIL;
    // Any one of the code pages can hold the text: the first face in fontconfig's order that
    // covers one of them is the choice.
    for (int i = 0; i < candidates->nfont; ++i) {
      FcPattern* candidate = candidates->fonts[i];
      if (PatternString(candidate, FC_FONTFORMAT) != "TrueType") continue;
      FcCharSet* characters = nullptr;
      if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &characters) != FcResultMatch ||
          !FcCharSetHasChar(characters, ACharacter))
        continue;
      const WideString name = Utf8ToWide(PatternString(candidate, FC_FAMILY));
      if (name.empty() || (CoveredCodePages(candidate, name) & ACodePages) == 0) continue;
      AFaceName = name;
      return S_OK;
    }
    return E_FAIL;
  }
};
}  // namespace

std::unique_ptr<IMLangFontLink2> CoMLangFontLink2::Create() { return std::make_unique<TFontLink>(); }

}  // namespace seitenwerk
