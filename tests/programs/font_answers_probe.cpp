// Puts a fixed set of questions to the font system and prints the answers, one a line, and last
// how many glyphs it hinted and how often fontconfig's configuration was loaded. Tests run it in
// fresh processes to compare the answers of runs with and without the kept answers.
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/kvGlyphInfo.h"
#include "fonts/kvMLang.h"
#include "fonts/kvPDFFont3.h"
#include "platform/text/FontFallback.h"
#include "platform/text/FontFiles.h"
#include "platform/text/FontSystem.h"
#include "platform/text/Fontconfig.h"

namespace {

using namespace seitenwerk;

// Each font the probe asks about has the same height, so two answers can differ only through name,
// bold or italic.
TFont Font(const WideString& name, bool bold = false, bool italic = false) {
  TFont font;
  font.SetName(name);
  font.SetHeight(-16);
  TFontStyles style;
  if (bold) style.Include(TFontStyle::fsBold);
  if (italic) style.Include(TFontStyle::fsItalic);
  font.SetStyle(style);
  return font;
}

// Puts a bar after each name, the last included: two names give "A|B|", an empty list gives
// nothing, and an empty name still shows as a bar.
std::string Joined(const std::vector<WideString>& names) {
  std::string text;
  for (const WideString& name : names) text += WideToUtf8(name) + "|";
  return text;
}

}  // namespace

int main() {
  const std::vector<WideString> faces = {u"Arial", u"Times New Roman", u"Courier New", u"Symbol", u"Liberation Sans",
                                         u"DejaVu Sans", u"sans-serif", u"monospace", u"No Such Face"};
  for (const WideString& face : faces) {
    for (const bool bold : {false, true}) {
      // Italic is the opposite of bold, so a face is asked for in two styles, italic alone
      // (printed as 0) and bold alone (printed as 1). Regular and bold italic are not asked for.
      const TFontFileLocation match = MatchFontFile(face, bold, !bold);
      const TFontFace resolved = ResolveFontFace(Font(face, bold, !bold));
      std::cout << "match " << WideToUtf8(face) << " " << bold << ": " << match.FileName << " " << match.FaceIndex
                << " resolved " << resolved.FileName << " " << WideToUtf8(resolved.FamilyName) << "\n";
    }
    std::cout << "charsets " << WideToUtf8(face) << ":";
    // The conversion to int prints the charset as a number; a character-sized type would go to the
    // stream as a raw character.
    for (const TFontCharset charset : FontFamilyCharsets(face)) std::cout << " " << int{charset};
    std::cout << " symbol-only " << IsSymbolOnlyFamily(face) << "\n";
  }
  std::cout << "families " << Joined(InstalledFontFamilies()) << "\n";
  std::cout << "truetype " << Joined(InstalledTrueTypeFamilies()) << "\n";
  TkvMapFont mapper;
  std::vector<WideString> installed;
  for (int i = 0; i < mapper.SysFontList().Count(); ++i) installed.push_back(mapper.SysFontList().Strings(i));
  std::cout << "mapper " << Joined(installed) << "\n";
  // Han, Hebrew, Thai and Devanagari text, each asked with Arial as the font to fall back from.
  for (const std::u16string text : {u"\u4F60\u597D", u"\u05E9\u05DC\u05D5\u05DD", u"\u0E2A\u0E27\u0E31", u"\u0915\u0916"})
    std::cout << "fallback " << WideToUtf8(text) << ": " << WideToUtf8(FallbackFontFamily(text, Font(u"Arial"))) << "\n";
  const std::unique_ptr<IMLangFontLink2> link = CoMLangFontLink2::Create();
  // The bit becomes a one-bit mask, 17 giving 0x20000. The face is declared inside the loop, so a
  // call that sets none prints an empty name and not the previous answer.
  for (const int bit : {0, 2, 3, 5, 6, 16, 17, 18, 19, 20}) {
    WideString face;
    const HRESULT result = link->MapFont(Font(u"Arial"), std::uint32_t{1} << bit, u' ', face);
    std::cout << "code page bit " << bit << ": " << result << " " << WideToUtf8(face) << "\n";
  }
  // The measurements of PDF font objects, each face once per process, simple and for a subset.
  int objectNumber = 1;
  // Object numbers run from 1 to 4, one for each font.
  for (const auto& [face, bold, subset] : {std::tuple{u"Arial", false, false}, std::tuple{u"Times New Roman", true, true},
                                           std::tuple{u"Courier New", false, false}, std::tuple{u"Symbol", false, true}}) {
    const TkvPDFFont font(Font(face, bold, false), objectNumber++, false, subset, true);
    std::cout << "pdf font " << WideToUtf8(face) << ": " << font.GetWidthsText() << " " << font.GetFontDescriptor("")
              << " " << font.FontInfo().FfiUnderscorePosition << " " << font.FontInfo().FfiStrikeoutSize << "\n";
  }
  // Both counts cover the work done so far, so they have to stay behind the last question; read
  // earlier, they would miss what later questions cause.
  std::cout << "hinted glyphs: " << HintedGlyphLoads() << "\n";
  std::cout << "fontconfig loads: " << FontconfigUse().Loads << "\n";
  return 0;
}
