#include "fonts/kvMLang.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <array>
#include <bit>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/FontAnswers.h"
#include "platform/text/FontCharsets.h"
#include "platform/text/FontSystem.h"
#include "platform/text/Fontconfig.h"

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

// A face in fontconfig's order for a font and a code page's language.
struct TCodePageCandidate {
  WideString Family;
  std::uint32_t LanguageCodePages = 0;  // those whose language fontconfig finds wholly covered
};

// The TrueType faces with the character, in fontconfig's order for the font's name and style and
// the language of the lowest code page.
std::vector<TCodePageCandidate> CodePageCandidates(const TCodePageQuestion& question) {
  const TFontconfigSession session;
  TFcPatternPtr pattern(FcPatternCreate());
  const std::string family = WideToUtf8(question.Family);
  if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  const int lowestBit = std::countr_zero(question.CodePages);
  for (const TCodePageBit& bit : kCodePageBits)
    if (bit.Bit == lowestBit) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(bit.Language));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, question.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, question.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const TFcFontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
  std::vector<TCodePageCandidate> candidates;
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    FcPattern* face = sorted->fonts[i];
    if (FcPatternText(face, FC_FONTFORMAT) != "TrueType") continue;
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(face, FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, question.Character))
      continue;
    TCodePageCandidate candidate{Utf8ToWide(FcPatternText(face, FC_FAMILY))};
    if (candidate.Family.empty()) continue;
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(face, FC_LANG, 0, &languages) == FcResultMatch)
      for (const TCodePageBit& bit : kCodePageBits)
        if (FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(bit.Language)) == FcLangEqual)
          candidate.LanguageCodePages |= std::uint32_t{1} << bit.Bit;
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

// Any one of the code pages can hold the text: the first candidate that covers one of them is the
// choice. A family covers the code pages of its faces' OS/2 code-page ranges and those whose
// language fontconfig finds wholly covered (many newer faces leave the OS/2 bits empty).
WideString CodePageFace(const TCodePageQuestion& question) {
  for (const TCodePageCandidate& candidate : CodePageCandidates(question)) {
    std::uint32_t covered = candidate.LanguageCodePages;
    for (const TFontCharset charset : FontFamilyCharsets(candidate.Family)) covered |= CodePageRangeBitOfCharset(charset);
    if ((covered & question.CodePages) != 0) return candidate.Family;
  }
  return {};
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
    const TCodePageQuestion question{AFont.Name(), AFont.Style().Contains(TFontStyle::fsBold),
                                     AFont.Style().Contains(TFontStyle::fsItalic), ACodePages, ACharacter};
    // The candidates come from a fontconfig session; the character sets of their families are
    // read outside it, from the font system.
    AFaceName = FontAnswers().Answer(&TFontAnswerSet::CodePageFaces, question, [&] { return CodePageFace(question); });
    return AFaceName.empty() ? E_FAIL : S_OK;
  }
};
}  // namespace

std::unique_ptr<IMLangFontLink2> CoMLangFontLink2::Create() { return std::make_unique<TFontLink>(); }

}  // namespace seitenwerk
