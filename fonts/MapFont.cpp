#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>

#include "fonts/kvGlyphInfo.h"
#include "fonts/kvMLang.h"
#include "platform/base/Screen.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace {
constexpr char16_t kArialUnicode[] = u"ARIAL UNICODE MS";

// Whether the name upper-cases to "ARIAL UNICODE MS". An ASCII name is upper-cased here: only the
// rare other names need ICU, and a run starts with some two hundred names to look at.
bool IsArialUnicode(const WideString& name) {
  constexpr std::size_t length = std::char_traits<char16_t>::length(kArialUnicode);
  const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x80; });
  if (!ascii) return WideUpperCase(name) == kArialUnicode;
  if (name.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = name[i] >= u'a' && name[i] <= u'z' ? static_cast<char16_t>(name[i] - (u'a' - u'A')) : name[i];
    if (unit != kArialUnicode[i]) return false;
  }
  return true;
}

// The default font, named after the installed face that draws it.
TFont CreateDefaultFont() {
  TFont font;
  font.SetName(ResolveFontFace(font).FamilyName);
  return font;
}

// True when the font system has a TrueType program for the face.
bool IsTrueTypeFace(const TFont& font) {
  return !MatchFontFile(font.Name(), font.Style().Contains(TFontStyle::fsBold),
                        font.Style().Contains(TFontStyle::fsItalic))
              .FileName.empty();
}

std::unique_ptr<TFont> CopyNamed(const TFont& font, const WideString& name) {
  auto copy = std::make_unique<TFont>(font);
  copy->SetName(name);
  return copy;
}

void MakeSortedCache(TWideStringList& list) {
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupIgnore);
}
}  // namespace

// The font system's list is sorted case-insensitively already.
TkvMapFont::TkvMapFont() : TkvMapFont(InstalledTrueTypeFamilies(), true) {}

TkvMapFont::TkvMapFont(const std::vector<WideString>& AInstalledFaces) : TkvMapFont(AInstalledFaces, false) {}

TkvMapFont::TkvMapFont(const std::vector<WideString>& AInstalledFaces, bool ASorted) {
  for (const WideString& face : AInstalledFaces) FSysFontList.Add(face);
  const int count = FSysFontList.Count();
  FSysFontOrder.resize(static_cast<std::size_t>(count));
  std::iota(FSysFontOrder.begin(), FSysFontOrder.end(), 0);
  for (int i = 0; i < count; ++i) {
    if (!IsArialUnicode(FSysFontList.Strings(i))) continue;
    const WideString face = FSysFontList.Strings(i);
    FSysFontList.Delete(i);
    FSysFontList.Add(face);
    // The face keeps its place in the order; the faces after it moved up one.
    for (int& position : FSysFontOrder)
      if (position == i) position = count - 1;
      else if (position > i) --position;
    break;
  }
  if (!ASorted)
    std::stable_sort(FSysFontOrder.begin(), FSysFontOrder.end(), [this](int a, int b) {
      return WideCompareText(FSysFontList.Strings(a), FSysFontList.Strings(b)) < 0;
    });
  FSysFontUsed.assign(static_cast<std::size_t>(count), false);
  MakeSortedCache(FHashCodePages);
  MakeSortedCache(FMappedFontSizeList);
  MakeSortedCache(FMappedFonts);
  MakeSortedCache(FUnicodeSubRangeInfo);
  FMappedFonts.SetCaseSensitive(false);
  if (IsInstalled(u"Courier New")) AddMappedFont(u"Courier", u"Courier New");
  if (IsInstalled(u"Arial")) AddMappedFont(u"MS Sans Serif", u"Arial");
}

TkvMapFont::~TkvMapFont() = default;

void TkvMapFont::AddMappedFont(const WideString& AFaceName, const WideString& ASubstitute) {
  if (FMappedFonts.IndexOf(AFaceName) >= 0) return;
  FOwnedMappedFonts.push_back(std::make_unique<TkvMappedFont>(TkvMappedFont{ASubstitute}));
  FMappedFonts.AddObject(AFaceName, FOwnedMappedFonts.back().get());
}

// Once per face: every Latin run in such a face would otherwise add an entry.
void TkvMapFont::AddUnicodeRangeMappedFont(const WideString& AFaceName, const WideString& ASubstitute) {
  if (FUnicodeRangeMappedFonts.IndexOf(AFaceName) >= 0) return;
  FOwnedMappedFonts.push_back(std::make_unique<TkvMappedFont>(TkvMappedFont{ASubstitute}));
  FUnicodeRangeMappedFonts.AddObject(AFaceName, FOwnedMappedFonts.back().get());
}

std::pair<std::vector<int>::const_iterator, std::vector<int>::const_iterator> TkvMapFont::SysFontPositions(
    const WideString& AFaceName) const {
  struct TByName {
    const TWideStringList& Faces;
    bool operator()(int position, const WideString& name) const {
      return WideCompareText(Faces.Strings(position), name) < 0;
    }
    bool operator()(const WideString& name, int position) const {
      return WideCompareText(name, Faces.Strings(position)) < 0;
    }
  };
  return std::equal_range(FSysFontOrder.begin(), FSysFontOrder.end(), AFaceName, TByName{FSysFontList});
}

bool TkvMapFont::IsInstalled(const WideString& AFaceName) const {
  const auto [first, last] = SysFontPositions(AFaceName);
  return first != last;
}

void TkvMapFont::AddUsedFont(const WideString& AFaceName) {
  if (FAllUsedFonts.IndexOf(AFaceName) >= 0) return;
  FAllUsedFonts.Add(AFaceName);
  const auto [first, last] = SysFontPositions(AFaceName);
  for (auto position = first; position != last; ++position) FSysFontUsed[static_cast<std::size_t>(*position)] = true;
}

WideString TkvMapFont::MappedFontName(const WideString& AFaceName) const {
  const int index = FMappedFonts.IndexOf(AFaceName);
  return index < 0 ? WideString{} : FMappedFonts.ObjectAs<TkvMappedFont>(index)->FFontName;
}

TFont& TkvMapFont::GetTrueTypeFont(const WideString& AText, TFont& AFont) {
  const int mapped = FMappedFonts.IndexOf(AFont.Name());
  if (mapped >= 0) {
    AFont.SetName(FMappedFonts.ObjectAs<TkvMappedFont>(mapped)->FFontName);
    return AFont;
  }
  if (IsInstalled(AFont.Name()) && IsTrueTypeFace(AFont)) {
    AddMappedFont(AFont.Name(), AFont.Name());
    return AFont;
  }
  // A face that is not installed is written in the installed face that the font system measures
  // and draws it with (Arial in Liberation Sans), whatever the text: the choice is kept for the
  // face, and a first line in another script must not decide it for every later one. Runs that
  // face cannot show are shaped in fallback faces.
  const WideString drawnWith = ResolveFontFace(AFont).FamilyName;
  if (IsInstalled(drawnWith)) {
    AddMappedFont(AFont.Name(), drawnWith);
    AFont.SetName(drawnWith);
    return AFont;
  }
  const std::unique_ptr<TFont> substitute = GetMappedFont(AText, AFont);
  AddMappedFont(AFont.Name(), substitute->Name());
  AFont.SetName(substitute->Name());
  return AFont;
}

int TkvMapFont::GetFontSize(const TFont& AFont) {
  const int cached = FMappedFontSizeList.IndexOf(AFont.Name());
  if (cached >= 0) {
    const TkvFontSizeMapping* mapping = FMappedFontSizeList.ObjectAs<TkvFontSizeMapping>(cached);
    if (mapping->FInputFontSize == AFont.Size()) return mapping->FFont.Size();
  }
  const TTextMetric metrics = GetTextMetrics(AFont);
  const int size = static_cast<int>(
      std::nearbyint((std::abs(AFont.Height()) - metrics.tmInternalLeading) * 72.0 / ScreenPixelsPerInch()));
  TkvFontSizeMapping mapping{AFont, AFont.Size()};
  mapping.FFont.SetSize(size);
  if (cached >= 0) {
    *FMappedFontSizeList.ObjectAs<TkvFontSizeMapping>(cached) = mapping;
  } else {
    FOwnedSizeMappings.push_back(std::make_unique<TkvFontSizeMapping>(mapping));
    FMappedFontSizeList.AddObject(AFont.Name(), FOwnedSizeMappings.back().get());
  }
  return size;
}

std::unique_ptr<TFont> TkvMapFont::GetMappedFont(const WideString& AText, const TFont& AFont) {
  auto result = CopyNamed(AFont, u"Arial");
  const std::unique_ptr<IMLangFontLink2> link = CoMLangFontLink2::Create();
  std::uint32_t fontCodePages = 0;
  FLastResult = link->GetFontCodePages(AFont, fontCodePages);
  if (FLastResult != S_OK) return result;
  std::uint32_t codePages = 0;
  int processed = 0;
  FLastResult = link->GetStrCodePages(AText, fontCodePages, codePages, processed);
  FPrevCodePages = codePages;
  if (FLastResult != S_OK) return result;
  if (codePages == 0) {
    *result = CreateDefaultFont();
    return result;
  }
  // The choice depends on the face asked for too: fontconfig gives Times New Roman a serif face
  // and Courier New a monospaced one, though both hold the same Latin text.
  const WideString key = Utf8ToWide(std::to_string(codePages)) + u' ' + AFont.Name();
  const int cached = FHashCodePages.IndexOf(key);
  if (cached >= 0) {
    result->SetName(FHashCodePages.ObjectAs<TkvMappedFont>(cached)->FFontName);
    return result;
  }
  WideString face;
  FLastResult = link->MapFont(AFont, codePages, u' ', face);
  if (FLastResult != S_OK) {
    *result = CreateDefaultFont();
    return result;
  }
  result->SetName(face);
  FOwnedMappedFonts.push_back(std::make_unique<TkvMappedFont>(TkvMappedFont{face}));
  FHashCodePages.AddObject(key, FOwnedMappedFonts.back().get());
  return result;
}

std::unique_ptr<TFont> TkvMapFont::GetNextFontFromUsedList(const TFont& AFont, int& AUsedFontIndex) {
  const int count = FAllUsedFonts.Count();
  if (AUsedFontIndex < 0 || AUsedFontIndex >= count) return std::make_unique<TFont>();
  WideString face = FAllUsedFonts.Strings(count - AUsedFontIndex - 1);
  if (face == AFont.Name()) {
    ++AUsedFontIndex;
    if (AUsedFontIndex < count) face = FAllUsedFonts.Strings(count - AUsedFontIndex - 1);
  }
  ++AUsedFontIndex;
  return CopyNamed(AFont, face);
}

std::unique_ptr<TFont> TkvMapFont::GetNextInstalledFont(const TFont& AFont, int& AIndex) {
  const int count = FSysFontList.Count();
  if (AIndex < 0 || AIndex >= count) return std::make_unique<TFont>(AFont);
  while (AIndex < count && FSysFontUsed[static_cast<std::size_t>(AIndex)]) ++AIndex;
  if (AIndex >= count) return std::make_unique<TFont>(AFont);
  return CopyNamed(AFont, FSysFontList.Strings(AIndex++));
}

bool TkvMapFont::IsLatinUnicodeRangePresent(const TFont& AFont) {
  const int cached = FUnicodeSubRangeInfo.IndexOf(AFont.Name());
  if (cached >= 0) return FUnicodeSubRangeInfo.ObjectAs<TkvFontUnicodeSubRangeInfo>(cached)->FLatinCharRange;
  const bool latin = (GetFontSignature(AFont).fsUsb[0] & 1u) != 0;
  FOwnedSubRangeInfos.push_back(std::make_unique<TkvFontUnicodeSubRangeInfo>(TkvFontUnicodeSubRangeInfo{latin}));
  FUnicodeSubRangeInfo.AddObject(AFont.Name(), FOwnedSubRangeInfos.back().get());
  return latin;
}

}  // namespace seitenwerk
