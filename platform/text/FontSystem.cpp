/*
 * Turns a TFont into an opened FreeType face and answers questions about its metrics, glyph
 * widths, character sets and shaping. TFontSystem resolves the font to a TFaceEntry, which reads
 * the design tables once and keeps a TSizedFace with measured glyphs for each em size. FreeType
 * loads glyphs at whichever size the face has active, so AtSize must come before measuring or
 * shaping at that size. The public functions that touch faces hold the one lock of the
 * process-wide TFontSystem while they do so. Family lists, character sets and advance ranges go
 * through the font answers, whose callbacks do the work when an answer has to be found.
 */
#include "platform/text/FontSystem.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ft.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/base/Arithmetic.h"
#include "platform/base/Exceptions.h"
#include "platform/text/FontAnswers.h"
#include "platform/text/FontCharsets.h"
#include "platform/text/FontFiles.h"
#include "platform/text/Fontconfig.h"

namespace seitenwerk {

namespace {
// The size a font of height 0 gets: the platform font's default of 8 points.
constexpr int kDefaultPoints = 8;
// FreeType takes sizes up to 0xFFFF pixels; larger heights are measured at the largest.
constexpr double kMaxEmPixels = 16384;

int RoundToInt(double value) { return static_cast<int>(std::nearbyint(value)); }

// FreeType's size for an em height in pixels, in 1/64 pixel: the measurements of a face at one
// such size are the same.
FT_F26Dot6 SizeKey(double emPixels) { return static_cast<FT_F26Dot6>(std::lround(emPixels * 64)); }

// Counts load attempts over all faces, failed ones included; answers taken from the glyph caches
// do not raise it. Nothing else is ordered by the counter, so relaxed access is enough.
std::atomic<int> gHintedGlyphLoads{0};

// Loads and hints a glyph at the active size; false when FreeType cannot.
bool LoadHintedGlyph(FT_Face face, FT_UInt glyph) {
  gHintedGlyphLoads.fetch_add(1, std::memory_order_relaxed);
  // Embedded bitmaps are left out so that the metrics come from the hinted outline at sizes that
  // have a bitmap strike too.
  return FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0;
}

// Widths of a character in whole pixels. The advance stays 0 when the glyph could not be loaded.
struct TGlyphMetrics {
  int Advance = 0;
  TABC ABC;
};

// One face at one em size: FreeType's size object and what was measured with it.
class TFaceEntry;

// A glyph of shaped text, by glyph id: its hinted advance and ABC widths in whole pixels.
struct TShapedGlyphMetrics {
  int Advance = 0;
  TABC ABC;
};

// Neither copied nor moved: the HarfBuzz font holds the address of this object as its callback
// data. TFaceEntry keeps each one behind a unique_ptr, so the address stays the same while the
// size map grows.
struct TSizedFace {
  TSizedFace() = default;
  ~TSizedFace() {
    if (HarfBuzz) hb_font_destroy(HarfBuzz);
  }
  TSizedFace(const TSizedFace&) = delete;
  TSizedFace& operator=(const TSizedFace&) = delete;

  FT_Size Size = nullptr;  // owned by the face
  // The em of the request that created this size. A later request that rounds to the same 1/64
  // pixel shares the object and this value.
  double EmPixels = 0;
  TTextMetric Metrics;
  // References to elements of an unordered_map survive later insertions, which lets the look-ups
  // hand out references into both caches.
  std::unordered_map<char32_t, TGlyphMetrics> Glyphs;
  std::unordered_map<std::uint16_t, TShapedGlyphMetrics> GlyphsById;
  // The shaping font at this size, made on first use, and what its advance function reads.
  hb_font_t* HarfBuzz = nullptr;
  // Set by HarfBuzzFont before the advance function can run; null until then.
  TFaceEntry* Entry = nullptr;
};

// One face of one font file with its design values, its sizes and its HarfBuzz objects, all owned
// here. The glyph slot and the active size of FFace are shared by the methods, so calls on one
// entry must not overlap; the lock of TFontSystem sees to that.
class TFaceEntry {
public:
  TFaceEntry(FT_Library library, const std::string& fileName, int faceIndex) {
    // FreeType reads the process's one mapping of the file, the one font objects read too.
    try {
      FFile = MappedFontFile(fileName);
    } catch (const Exception&) {
      // Leaves FFace null. The constructor still succeeds, so the failure can be kept as an entry
      // whose IsOpen is false.
      return;
    }
    if (FT_New_Memory_Face(library, FFile.data(), static_cast<FT_Long>(FFile.size()), faceIndex, &FFace) != 0) {
      FFace = nullptr;
      return;
    }
    ReadTables();
  }
  ~TFaceEntry() {
    // The order matters: the shaping fonts held by the sizes use the HarfBuzz face, and that face
    // holds a reference to the FreeType face. The users go first and FFace last; FFile is released
    // after this body, once nothing reads the mapping.
    FSizes.clear();
    if (FCharacterMapFont) hb_font_destroy(FCharacterMapFont);
    if (FHarfBuzzFace) hb_face_destroy(FHarfBuzzFace);
    if (FFace) FT_Done_Face(FFace);
  }
  TFaceEntry(const TFaceEntry&) = delete;
  TFaceEntry& operator=(const TFaceEntry&) = delete;

  bool IsOpen() const { return FFace != nullptr; }
  FT_Face Face() const { return FFace; }
  const TFontDesignMetrics& Design() const { return FDesign; }
  const TFontSignature& Signature() const { return FSignature; }
  const std::vector<TFontCharset>& Charsets() const { return FCharsets; }
  bool IsSymbolEncoded() const { return FSymbolEncoded; }
  bool HasTrueTypeOutlines() const { return FTrueTypeOutlines; }
  std::uint8_t Family() const { return FFamily; }
  const std::array<std::uint8_t, 10>& Panose() const { return FPanose; }
  std::uint16_t Selection() const { return FSelection; }
  // Bit 0 of the OS/2 selection flags means italic; FreeType's own style flag covers faces without
  // that table.
  bool IsItalic() const { return (FSelection & 1) != 0 || (FFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }
  char16_t FirstChar() const { return FFirstChar; }
  char16_t LastChar() const { return FLastChar; }
  char16_t DefaultChar() const { return FDefaultChar; }
  char16_t BreakChar() const { return FBreakChar; }

  // The face activated at the em size, measured once per size.
  TSizedFace& AtSize(double emPixels);
  // Measures at the active size, so sized must be the one AtSize activated last on this face.
  const TGlyphMetrics& Glyph(TSizedFace& sized, char32_t character);
  // The HarfBuzz font of the face at the size, which must be the active one.
  hb_font_t* HarfBuzzFont(TSizedFace& sized);
  // A HarfBuzz font of the face at no particular size, for character map look-ups.
  hb_font_t* CharacterMapFont();
  const TShapedGlyphMetrics& GlyphById(TSizedFace& sized, std::uint16_t glyph);

private:
  // Runs once from the constructor, when FFace is known to be open.
  void ReadTables();
  hb_face_t* HarfBuzzFace();
  int DesignHeightOf(char32_t character) const;
  FT_UInt GlyphIndex(char32_t character) const;
  TTextMetric MeasureAt(double emPixels) const;

  TFontFileBytes FFile;  // outlives FFace, which reads it in place
  FT_Face FFace = nullptr;
  TFontDesignMetrics FDesign;
  TFontSignature FSignature;
  std::vector<TFontCharset> FCharsets;
  std::array<std::uint8_t, 10> FPanose{};
  std::uint16_t FSelection = 0;
  std::uint8_t FFamily = FF_DONTCARE;
  bool FSymbolEncoded = false;
  bool FTrueTypeOutlines = false;
  // These defaults stand for a face without an OS/2 table; the last two are also kept when the
  // table is older than version 2.
  char16_t FFirstChar = 0x20, FLastChar = 0xFFFF, FDefaultChar = 0, FBreakChar = 0x20;
  // Keyed by the size in 1/64 pixel. The unique_ptr keeps a TSizedFace in place, so references
  // from AtSize hold until the entry is destroyed.
  std::map<FT_F26Dot6, std::unique_ptr<TSizedFace>> FSizes;
  hb_face_t* FHarfBuzzFace = nullptr;  // reads the tables through FreeType
  hb_font_t* FCharacterMapFont = nullptr;
};

// The family nibble from the PANOSE classification, or from the IBM family class when the face
// has no PANOSE values.
std::uint8_t FamilyOf(const std::array<std::uint8_t, 10>& panose, int familyClass, bool fixedPitch) {
  // A fixed pitch outranks every classification below.
  if (fixedPitch) return FF_MODERN;
  switch (panose[0]) {
    case 2:  // Latin text
      if (panose[3] == 9) return FF_MODERN;  // monospaced proportion
      // Serif styles 11 to 13 are the sans serif ones. A PANOSE that begins 2, 11, 6, 4 therefore
      // gives FF_SWISS, while 2, 2, 6, 3 gives FF_ROMAN.
      return panose[1] >= 11 && panose[1] <= 13 ? FF_SWISS : FF_ROMAN;
    case 3: return FF_SCRIPT;
    case 4: case 5: return FF_DECORATIVE;
    default: break;
  }
  // The class is the high byte and the subclass the low one: 0x0801 >> 8 is 8, so FF_SWISS. A
  // PANOSE kind not handled above, such as 0, ends up here.
  switch (familyClass >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 7: return FF_ROMAN;
    case 8: return FF_SWISS;
    case 10: return FF_SCRIPT;
    case 9: case 12: return FF_DECORATIVE;
    default: return FF_DONTCARE;
  }
}

// Fills the design values from the sfnt tables, with FreeType's own face fields standing in for a
// missing one. The steps depend on each other: the symbol flag must be known before DesignHeightOf
// looks up glyphs and before the default code page bit is chosen, and the pitch before FamilyOf is
// asked.
void TFaceEntry::ReadTables() {
  TFontDesignMetrics& d = FDesign;
  // A face that is not scalable reports 0 units; the substitute keeps later divisions by the em
  // square defined.
  d.UnitsPerEm = FFace->units_per_EM > 0 ? FFace->units_per_EM : 2048;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_HHEA));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_POST));
  // Design coordinates grow upwards, so Top takes yMax and is the larger of the two vertical
  // values.
  d.FontBox = head ? TRect{head->xMin, head->yMax, head->xMax, head->yMin}
                   : TRect{static_cast<int>(FFace->bbox.xMin), static_cast<int>(FFace->bbox.yMax),
                           static_cast<int>(FFace->bbox.xMax), static_cast<int>(FFace->bbox.yMin)};
  d.Ascender = hhea ? hhea->Ascender : FFace->ascender;
  d.Descender = hhea ? hhea->Descender : FFace->descender;
  d.LineGap = hhea ? hhea->Line_Gap : 0;
  d.AdvanceWidthMax = hhea ? hhea->advance_Width_Max : FFace->max_advance_width;
  if (post) {
    // The angle is a 16.16 fixed-point number: -786432 / 65536 is -12 degrees, a slant to the
    // right.
    d.ItalicAngle = static_cast<double>(post->italicAngle) / 65536.0;
    d.UnderlinePosition = post->underlinePosition;
    d.UnderlineThickness = post->underlineThickness;
    d.IsFixedPitch = post->isFixedPitch != 0;
  } else {
    d.UnderlinePosition = FFace->underline_position;
    d.UnderlineThickness = FFace->underline_thickness;
  }
  // Either source is enough to call the face fixed pitch, so a post table that denies it can be
  // overruled by FreeType's flag.
  d.IsFixedPitch = d.IsFixedPitch || FT_IS_FIXED_WIDTH(FFace);
  // A face is symbol-encoded when its only Windows character map is the symbol one.
  bool symbolMap = false, unicodeMap = false;
  for (int i = 0; i < FFace->num_charmaps; ++i) {
    const FT_CharMap map = FFace->charmaps[i];
    // Platform 3 is Windows. Its encoding 0 is the symbol map, 1 the Unicode BMP and 10 full
    // Unicode.
    if (map->platform_id != 3) continue;
    symbolMap = symbolMap || map->encoding_id == 0;
    unicodeMap = unicodeMap || map->encoding_id == 1 || map->encoding_id == 10;
  }
  FSymbolEncoded = symbolMap && !unicodeMap;
  int familyClass = 0;
  // FreeType marks an absent OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF) {
    d.TypoAscender = os2->sTypoAscender;
    d.TypoDescender = os2->sTypoDescender;
    d.TypoLineGap = os2->sTypoLineGap;
    d.WinAscent = os2->usWinAscent;
    d.WinDescent = os2->usWinDescent;
    d.StrikeoutPosition = os2->yStrikeoutPosition;
    d.StrikeoutSize = os2->yStrikeoutSize;
    d.AvgCharWidth = os2->xAvgCharWidth;
    d.WeightClass = os2->usWeightClass;
    familyClass = os2->sFamilyClass;
    std::copy(std::begin(os2->panose), std::end(os2->panose), FPanose.begin());
    FSelection = os2->fsSelection;
    FFirstChar = static_cast<char16_t>(os2->usFirstCharIndex);
    FLastChar = static_cast<char16_t>(os2->usLastCharIndex);
    FSignature.fsUsb = {static_cast<std::uint32_t>(os2->ulUnicodeRange1), static_cast<std::uint32_t>(os2->ulUnicodeRange2),
                        static_cast<std::uint32_t>(os2->ulUnicodeRange3), static_cast<std::uint32_t>(os2->ulUnicodeRange4)};
    // A version 0 table has no code page fields, and the heights and special characters read below
    // came with version 2. What is not read keeps its default, and the zero values are replaced
    // further down.
    if (os2->version >= 1)
      FSignature.fsCsb = {static_cast<std::uint32_t>(os2->ulCodePageRange1), static_cast<std::uint32_t>(os2->ulCodePageRange2)};
    if (os2->version >= 2) {
      d.CapHeight = os2->sCapHeight;
      d.XHeight = os2->sxHeight;
      FDefaultChar = static_cast<char16_t>(os2->usDefaultChar);
      FBreakChar = static_cast<char16_t>(os2->usBreakChar);
    }
  } else {
    // Without an OS/2 table the Windows and typographic values are derived from the ascender and
    // descender read above.
    d.TypoAscender = d.WinAscent = d.Ascender;
    d.TypoDescender = d.Descender;
    // The descender is negative below the baseline while WinDescent counts downwards as a positive
    // number: -434 becomes 434.
    d.WinDescent = -d.Descender;
    d.StrikeoutPosition = d.UnitsPerEm / 4;
    d.StrikeoutSize = d.UnderlineThickness;
    d.AvgCharWidth = d.AdvanceWidthMax / 2;
    d.WeightClass = (FFace->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  }
  if (d.WeightClass == 0) d.WeightClass = 400;
  // EmPixelsOf divides by this sum to turn a cell height into an em, so a pair that adds up to
  // nothing is replaced.
  if (d.WinAscent + d.WinDescent <= 0) {
    d.WinAscent = d.Ascender;
    d.WinDescent = -d.Descender;
  }
  // A height of 0 means the table gave none; the top of a flat letter is measured instead. It
  // stays 0 if the face lacks the letter.
  if (d.CapHeight == 0) d.CapHeight = DesignHeightOf(U'H');
  if (d.XHeight == 0) d.XHeight = DesignHeightOf(U'x');
  // Faces without code page bits are symbol fonts when their only Windows cmap is the symbol
  // one, otherwise Latin fonts.
  if (FSignature.fsCsb[0] == 0) FSignature.fsCsb[0] = CodePageRangeBitOfCharset(FSymbolEncoded ? SYMBOL_CHARSET : ANSI_CHARSET);
  // Derived after the default bit is set, so a face without code page bits still lists one
  // character set.
  FCharsets = CharsetsOfCodePageRange(FSignature.fsCsb[0]);
  FFamily = FamilyOf(FPanose, familyClass, d.IsFixedPitch);
  FT_ULong length = 0;
  // With no buffer and a length of 0, FreeType just reports the table's size; success therefore
  // means that the face has a glyf table. No outline is read.
  FTrueTypeOutlines = FT_Load_Sfnt_Table(FFace, TTAG_glyf, 0, nullptr, &length) == 0;
}

// Returns 0, the missing glyph, when the character has none. In a symbol-encoded face 'A' (0x41)
// is tried first as it stands and then as 0xF041.
FT_UInt TFaceEntry::GlyphIndex(char32_t character) const {
  FT_UInt glyph = FT_Get_Char_Index(FFace, character);
  // Symbol fonts put their characters in the private-use page F0xx.
  if (glyph == 0 && FSymbolEncoded && character < 0x100) glyph = FT_Get_Char_Index(FFace, 0xF000 + character);
  return glyph;
}

// Gives the top edge of the glyph above the baseline in design units. FT_LOAD_NO_SCALE makes this
// independent of any active size, so it can run while the tables are still being read. A missing
// or unloadable glyph gives 0.
int TFaceEntry::DesignHeightOf(char32_t character) const {
  const FT_UInt glyph = GlyphIndex(character);
  if (glyph == 0 || FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
  return static_cast<int>(FFace->glyph->metrics.horiBearingY);
}

// Scales design values to pixels without touching FreeType's size. With 2048 units per em,
// WinAscent 1854, WinDescent 434 and an em of 16, the ascent is 14.48, so 14, and the descent
// 3.39, so 3. The height is then 17 and the internal leading 17 - 16 = 1.
TTextMetric TFaceEntry::MeasureAt(double emPixels) const {
  const TFontDesignMetrics& d = FDesign;
  const double scale = emPixels / d.UnitsPerEm;
  TTextMetric tm;
  tm.tmAscent = RoundToInt(d.WinAscent * scale);
  tm.tmDescent = RoundToInt(d.WinDescent * scale);
  // Adds the rounded parts rather than rounding the sum, so that ascent and descent always make up
  // the height.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - RoundToInt(emPixels);
  const int hheaHeight = d.Ascender - d.Descender;
  // The line gap counts only as far as the Windows cell has not already used it up. With a gap of
  // 67 and both heights 2288, all 67 units remain; were the Windows cell 100 units taller, the
  // result would be 0.
  tm.tmExternalLeading = RoundToInt(std::max(0, d.LineGap - ((d.WinAscent + d.WinDescent) - hheaHeight)) * scale);
  tm.tmAveCharWidth = RoundToInt(d.AvgCharWidth * scale);
  tm.tmMaxCharWidth = RoundToInt(d.AdvanceWidthMax * scale);
  tm.tmWeight = d.WeightClass;
  tm.tmFirstChar = FFirstChar;
  tm.tmLastChar = FLastChar;
  tm.tmDefaultChar = FDefaultChar;
  tm.tmBreakChar = FBreakChar;
  tm.tmItalic = IsItalic();
  // TMPF_FIXED_PITCH has the reverse of its name's meaning in Windows: it is set for variable
  // pitch, hence the 0 for a fixed one.
  tm.tmPitchAndFamily = static_cast<std::uint8_t>(FFamily | TMPF_VECTOR | (FTrueTypeOutlines ? TMPF_TRUETYPE : 0) |
                                                  (d.IsFixedPitch ? 0 : TMPF_FIXED_PITCH));
  return tm;
}

// Creates the size on first request and activates it on every call. The slot is filled at the very
// end, so an exception leaves it null and the next request tries again.
TSizedFace& TFaceEntry::AtSize(double emPixels) {
  const FT_F26Dot6 key = SizeKey(emPixels);
  auto& slot = FSizes[key];
  if (!slot) {
    auto sized = std::make_unique<TSizedFace>();
    if (FT_New_Size(FFace, &sized->Size) != 0) throw Exception("FreeType cannot create a size object");
    // FT_Set_Char_Size changes the active size, so the new one must be activated first or another
    // size of the face would be altered.
    FT_Activate_Size(sized->Size);
    // At 72 dpi a point is a pixel, which lets the key in 1/64 pixel serve as the height: 16
    // pixels are 1024. A width of 0 means the same as the height.
    FT_Set_Char_Size(FFace, 0, key, 72, 72);
    sized->EmPixels = emPixels;
    sized->Metrics = MeasureAt(emPixels);
    slot = std::move(sized);
  }
  // Also needed for a size found in the map, because another one may have been activated since.
  FT_Activate_Size(slot->Size);
  return *slot;
}

// Measures a character once per size. One without a glyph gets the widths of glyph 0, and a failed
// load is remembered with an advance of 0, so neither is loaded again.
const TGlyphMetrics& TFaceEntry::Glyph(TSizedFace& sized, char32_t character) {
  const auto found = sized.Glyphs.find(character);
  if (found != sized.Glyphs.end()) return found->second;
  TGlyphMetrics metrics;
  if (LoadHintedGlyph(FFace, GlyphIndex(character))) {
    const FT_Glyph_Metrics& m = FFace->glyph->metrics;
    metrics.Advance = RoundToInt(FFace->glyph->advance.x / 64.0);
    metrics.ABC.abcA = RoundToInt(m.horiBearingX / 64.0);
    metrics.ABC.abcB = static_cast<unsigned>(std::max(0, RoundToInt(m.width / 64.0)));
    // C takes up what is left, so A + B + C equals the advance exactly in spite of the rounding.
    // With advance 5, A -1 and B 7, C is 5 + 1 - 7 = -1: the glyph overhangs on both sides.
    metrics.ABC.abcC = metrics.Advance - metrics.ABC.abcA - static_cast<int>(metrics.ABC.abcB);
  }
  return sized.Glyphs.emplace(character, metrics).first->second;
}

// HarfBuzz shapes with the face's OpenType tables at the size's scale (1/64 pixel), but takes
// each glyph's advance hinted and rounded to whole pixels, as text measurement does. Hinting runs
// once per glyph and size.
hb_position_t HintedAdvance(hb_font_t*, void* fontData, hb_codepoint_t glyph, void*) {
  auto* sized = static_cast<TSizedFace*>(fontData);
  // Back to HarfBuzz's 1/64 pixel: an advance of 9 becomes 576. A glyph not yet cached is loaded
  // here, in the middle of shaping, so the size must stay active until shaping ends.
  return sized->Entry->GlyphById(*sized, static_cast<std::uint16_t>(glyph)).Advance * 64;
}

// One immutable table serves the shaping fonts of all faces. What differs between them travels in
// the font data, not here.
hb_font_funcs_t* HintedAdvanceFuncs() {
  static hb_font_funcs_t* const funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advance_func(f, HintedAdvance, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

hb_face_t* TFaceEntry::HarfBuzzFace() {
  // Takes its own reference to FFace, which the destructor gives back before it closes the face.
  if (!FHarfBuzzFace) FHarfBuzzFace = hb_ft_face_create_referenced(FFace);
  return FHarfBuzzFace;
}

// The shaping fonts below take their nominal glyphs from this parent's functions too.
hb_font_t* TFaceEntry::CharacterMapFont() {
  // Left without FreeType functions, it reads the character map through HarfBuzz's own OpenType
  // code, so no size has to be activated for it.
  if (!FCharacterMapFont) FCharacterMapFont = hb_font_create(HarfBuzzFace());
  return FCharacterMapFont;
}

// Builds two layers: a parent with the scale and the default table functions, and a sub-font that
// replaces the horizontal advance alone. Requests the sub-font does not answer itself go to the
// parent.
hb_font_t* TFaceEntry::HarfBuzzFont(TSizedFace& sized) {
  if (sized.HarfBuzz) return sized.HarfBuzz;
  hb_font_t* tables = hb_font_create(HarfBuzzFace());
  // An em of 16 pixels gives a scale of 1024, the same 1/64 pixel unit that HintedAdvance returns.
  const int scale = static_cast<int>(std::lround(sized.EmPixels * 64));
  hb_font_set_scale(tables, scale, scale);
  sized.HarfBuzz = hb_font_create_sub_font(tables);
  hb_font_destroy(tables);  // the sub-font keeps it
  sized.Entry = this;
  hb_font_set_funcs(sized.HarfBuzz, HintedAdvanceFuncs(), &sized, nullptr);
  return sized.HarfBuzz;
}

// Needs the size active.
const TShapedGlyphMetrics& TFaceEntry::GlyphById(TSizedFace& sized, std::uint16_t glyph) {
  // Works as Glyph does but by glyph id, since shaping can yield glyphs, such as ligatures, that
  // no single character maps to. The two caches are separate, so a glyph reached both ways is
  // loaded twice.
  const auto found = sized.GlyphsById.find(glyph);
  if (found != sized.GlyphsById.end()) return found->second;
  TShapedGlyphMetrics metrics;
  if (LoadHintedGlyph(FFace, glyph)) {
    const FT_Glyph_Metrics& m = FFace->glyph->metrics;
    metrics.Advance = RoundToInt(FFace->glyph->advance.x / 64.0);
    metrics.ABC.abcA = RoundToInt(m.horiBearingX / 64.0);
    metrics.ABC.abcB = static_cast<unsigned>(std::max(0, RoundToInt(m.width / 64.0)));
    metrics.ABC.abcC = metrics.Advance - metrics.ABC.abcA - static_cast<int>(metrics.ABC.abcB);
  }
  return sized.GlyphsById.emplace(glyph, metrics).first->second;
}

// The installed outline faces whose family is the given one (all faces for an empty name), with
// the objects asked for. Called in a fontconfig session.
TFcFontSetPtr ListFaces(const std::string& family, const char* object, const char* object2) {
  TFcPatternPtr pattern(FcPatternCreate());
  // Without a family in the pattern, fontconfig lists the faces of all families.
  if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  // The argument list ends at the first null, so a null object2 asks for one object.
  TFcObjectSetPtr objects(FcObjectSetBuild(object, object2, nullptr));
  return TFcFontSetPtr(FcFontList(nullptr, pattern.get(), objects.get()));
}

// The files of the installed outline faces of a family (of all faces for an empty name).
const std::vector<TFontFileLocation>& FamilyFaces(const std::string& family) {
  return FontAnswers().FontconfigAnswer(&TFontAnswerSet::FamilyFaces, family, [&] {
    std::vector<TFontFileLocation> faces;
    const TFcFontSetPtr found = ListFaces(family, FC_FILE, FC_INDEX);
    for (int i = 0; found && i < found->nfont; ++i) {
      std::string file = FcPatternText(found->fonts[i], FC_FILE);
      if (file.empty()) continue;
      // Stays 0 when the pattern has no index.
      int index = 0;
      FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &index);
      // Drops the instance number of a variable font from the high bits: 0x20001 becomes face 1.
      // Several instances can thus yield the same location.
      faces.push_back({std::move(file), index & 0xFFFF});
    }
    return faces;
  });
}

// Owns the FreeType library, the opened faces and the resolved fonts. Neither Resolve nor Entry
// locks by itself: the caller must hold Lock for the call and for as long as it uses the entry
// returned.
class TFontSystem {
public:
  TFontSystem() {
    if (FT_Init_FreeType(&FLibrary) != 0) throw Exception("FreeType cannot be initialised");
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(FLibrary, &major, &minor, &patch);
    // Packs the version into one comparable number: 2.13.1 becomes 20000 + 1300 + 1 = 21301.
    // GetCharWidths makes it part of its question.
    FFreeTypeVersion = static_cast<std::uint32_t>(major * 10000 + minor * 100 + patch);
  }
  ~TFontSystem() {
    // The faces belong to the library and must be closed before it is.
    FFaces.clear();
    FT_Done_FreeType(FLibrary);
  }
  TFontSystem(const TFontSystem&) = delete;
  TFontSystem& operator=(const TFontSystem&) = delete;

  std::mutex& Lock() { return FLock; }
  // Of the library loaded, which may be newer than the one built against.
  std::uint32_t FreeTypeVersion() const { return FFreeTypeVersion; }

  // The entry of a file's face; null when FreeType cannot open it.
  TFaceEntry* Entry(const std::string& fileName, int faceIndex) {
    // An entry that could not be opened stays in the map, so its file is not tried again; callers
    // get null for it each time.
    auto& slot = FFaces[{fileName, faceIndex}];
    if (!slot) slot = std::make_unique<TFaceEntry>(FLibrary, fileName, faceIndex);
    return slot->IsOpen() ? slot.get() : nullptr;
  }

  // Entry points into FFaces, which drops nothing before the font system ends.
  struct TResolved {
    TFontFace Face;
    TFaceEntry* Entry = nullptr;
  };

  // Size, underline, strikeout and charset are not in the key because they do not influence which
  // face is chosen. The reference stays valid when more fonts are added. If no face can be opened
  // the exception passes through and nothing is stored.
  const TResolved& Resolve(const TFont& font) {
    const bool bold = font.Style().Contains(TFontStyle::fsBold);
    const bool italic = font.Style().Contains(TFontStyle::fsItalic);
    const TResolveKey key{font.Name(), bold, italic, font.Pitch() == TFontPitch::fpFixed};
    const auto found = FResolved.find(key);
    if (found != FResolved.end()) return found->second;
    return FResolved.emplace(key, ResolveUncached(key)).first->second;
  }

private:
  using TResolveKey = std::tuple<WideString, bool, bool, bool>;
  // The font fallback asks for every installed face in turn, each time a run is missing glyphs.
  struct TResolveKeyHash {
    std::size_t operator()(const TResolveKey& key) const {
      const auto& [name, bold, italic, fixedPitch] = key;
      // The shifts keep the three flags on different bits, so the styles of one family get
      // different hashes.
      return std::hash<WideString>{}(name) ^ (std::size_t{bold} << 1) ^ (std::size_t{italic} << 2) ^
             (std::size_t{fixedPitch} << 3);
    }
  };

  // Returns an empty result, with a null Entry, when there is no file name or the file does not
  // open; ResolveUncached tests for that to move on to its next choice.
  TResolved Open(const TFontFileLocation& location) {
    TResolved resolved;
    if (location.FileName.empty()) return resolved;
    resolved.Entry = Entry(location.FileName, location.FaceIndex);
    if (!resolved.Entry) return resolved;
    const FT_Face face = resolved.Entry->Face();
    // FreeType leaves the names null when the file has none; they become empty strings.
    resolved.Face = {location.FileName, location.FaceIndex, Utf8ToWide(face->family_name ? face->family_name : ""),
                     Utf8ToWide(face->style_name ? face->style_name : "")};
    return resolved;
  }

  // Tries the matched face, then the default sans-serif, then any installed face, and throws when
  // none opens. The result therefore always has an Entry, which the callers use without a test.
  TResolved ResolveUncached(const TResolveKey& key) {
    const auto& [name, bold, italic, fixedPitch] = key;
    const TFontFileLocation location = MatchFontFile(name, bold, italic);
    const TFontFileLocation sans = MatchFontFile(u"sans-serif", bold, italic);
    TResolved resolved = Open(location);
    // fontconfig answers a name it knows nothing of with its default sans-serif face; a font that
    // asks for fixed pitch gets the default monospace face instead.
    const bool named = resolved.Entry && WideCompareText(resolved.Face.FamilyName, name) == 0;
    // Getting the same face as for sans-serif suggests that the name was unknown, but it also
    // happens when the default face itself is asked for. The name check above separates the two:
    // an unknown fixed-pitch name moves to monospace, the default face asked for by its own name
    // stays.
    const bool defaulted = location.FileName == sans.FileName && location.FaceIndex == sans.FaceIndex;
    if (fixedPitch && defaulted && !named) resolved = Open(MatchFontFile(u"monospace", bold, italic));
    if (!resolved.Entry) resolved = Open(sans);
    if (!resolved.Entry) {
      // The last resort: any outline face FreeType can open.
      for (const TFontFileLocation& face : FamilyFaces({})) {
        resolved = Open(face);
        if (resolved.Entry) break;
      }
    }
    if (!resolved.Entry) throw EInvalidGraphicOperation("No installed font can be opened");
    return resolved;
  }

  // Guards the library, both maps and everything reachable through the entries.
  std::mutex FLock;
  FT_Library FLibrary = nullptr;
  std::uint32_t FFreeTypeVersion = 0;
  std::map<std::pair<std::string, int>, std::unique_ptr<TFaceEntry>> FFaces;
  std::unordered_map<TResolveKey, TResolved, TResolveKeyHash> FResolved;
};

TFontSystem& FontSystem() {
  // Created on first use. If the constructor throws, the next call tries again.
  static TFontSystem system;
  return system;
}

// The em height in pixels that the font's height stands for.
double EmPixelsOf(const TFont& font, const TFontDesignMetrics& design) {
  // A negative height is the em itself, a positive one the whole cell from ascent to descent. With
  // 2048 units and 1854 + 434 = 2288 for the cell, a height of 17 gives an em of 17 * 2048 / 2288,
  // about 15.22, while -17 gives 17.
  int height = font.Height();
  // Made negative so that the default counts as an em height: at 144 pixels per inch it is 8 * 144
  // / 72 = 16 pixels.
  if (height == 0) height = -MulDiv(kDefaultPoints, font.PixelsPerInch(), 72);
  double em = height < 0 ? -static_cast<double>(height)
                         : static_cast<double>(height) * design.UnitsPerEm / (design.WinAscent + design.WinDescent);
  return std::clamp(em, 1.0, kMaxEmPixels);
}

// The resolved face and its measurements at the font's size.
struct TSelected {
  TFaceEntry* Entry;
  TSizedFace* Sized;
};

// Leaves the chosen size active on the face, so glyphs can be measured straight away. The lock
// must be held from before this call until the last use of the result.
TSelected Select(TFontSystem& system, const TFont& font) {
  TFaceEntry* entry = system.Resolve(font).Entry;
  return {entry, &entry->AtSize(EmPixelsOf(font, entry->Design()))};
}

// Prefers the charset asked for, then ANSI, then the first one the face lists. DEFAULT_CHARSET
// stands for the charset of the current ANSI code page.
TFontCharset CharsetFor(const TFont& font, const std::vector<TFontCharset>& charsets) {
  const TFontCharset wanted = font.Charset() == DEFAULT_CHARSET ? CharsetOfCodePage(AnsiCodePage()) : font.Charset();
  if (std::find(charsets.begin(), charsets.end(), wanted) != charsets.end()) return wanted;
  if (std::find(charsets.begin(), charsets.end(), ANSI_CHARSET) != charsets.end()) return ANSI_CHARSET;
  return charsets.empty() ? ANSI_CHARSET : charsets.front();
}

TTextMetric MetricsFor(const TFont& font, const TSelected& selected) {
  // Works on a copy, since the measurements in the size are shared by fonts that differ in
  // charset, underline or strikeout.
  TTextMetric tm = selected.Sized->Metrics;
  const int height = font.Height();
  // A cell height is kept exactly; rounding goes into the descent.
  if (height > 0 && std::abs(height) <= kMaxEmPixels) {
    // For a height of 17 with an ascent of 14 the descent becomes 3, and with an em of 15.22 the
    // internal leading is 17 - 15 = 2.
    tm.tmDescent = height - tm.tmAscent;
    tm.tmHeight = height;
    tm.tmInternalLeading = height - RoundToInt(selected.Sized->EmPixels);
  }
  // A font that asks for italic reports it even when the face found is upright.
  tm.tmItalic = tm.tmItalic || font.Style().Contains(TFontStyle::fsItalic);
  tm.tmUnderlined = font.Style().Contains(TFontStyle::fsUnderline);
  tm.tmStruckOut = font.Style().Contains(TFontStyle::fsStrikeOut);
  tm.tmCharSet = CharsetFor(font, selected.Entry->Charsets());
  return tm;
}

}  // namespace

TFontFace ResolveFontFace(const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  return system.Resolve(font).Face;
}

namespace {

// Family names in case-insensitive order, each once.
std::vector<WideString> SortedWithoutRepeats(std::vector<WideString> families) {
  // Removing repeats compares neighbours, so the sort must use the same case-insensitive
  // comparison to bring equal names together.
  std::sort(families.begin(), families.end(),
            [](const WideString& a, const WideString& b) { return WideCompareText(a, b) < 0; });
  families.erase(std::unique(families.begin(), families.end(),
                             [](const WideString& a, const WideString& b) { return WideCompareText(a, b) == 0; }),
                 families.end());
  return families;
}

}  // namespace

const std::vector<WideString>& InstalledFontFamilies() {
  return FontAnswers().FontconfigAnswer(&TFontAnswerSet::FamilyLists, TFamilyList::flOutline, [] {
    std::vector<WideString> families;
    const TFcFontSetPtr faces = ListFaces({}, FC_FAMILY, nullptr);
    for (int i = 0; faces && i < faces->nfont; ++i) {
      FcChar8* family = nullptr;
      // A face can carry several family names, for example in different languages; all are taken,
      // until fontconfig has no n-th one.
      for (int n = 0; FcPatternGetString(faces->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        families.push_back(Utf8ToWide(reinterpret_cast<const char*>(family)));
    }
    return SortedWithoutRepeats(std::move(families));
  });
}

// Finds a name regardless of case and returns it as the list spells it: "arial" finds "Arial". The
// pointer leads into the kept list; null means that no such family is installed.
const WideString* InstalledFamilySpelling(const WideString& name) {
  // The list is sorted by the same comparison and holds each name once.
  const std::vector<WideString>& families = InstalledFontFamilies();
  // The search stops at the first name not less than the one sought, which may be a different one,
  // hence the comparison afterwards.
  const auto found = std::lower_bound(families.begin(), families.end(), name,
                                      [](const WideString& a, const WideString& b) { return WideCompareText(a, b) < 0; });
  return found != families.end() && WideCompareText(*found, name) == 0 ? &*found : nullptr;
}

std::vector<TFontCharset> FontFamilyCharsets(const WideString& family) {
  // To FamilyFaces an empty name means all faces, so it is turned away here.
  if (family.empty()) return {};
  return FontAnswers().Answer(&TFontAnswerSet::FamilyCharsets, family, [&] {
    const std::vector<TFontFileLocation>& faces = FamilyFaces(WideToUtf8(family));
    std::vector<TFontCharset> charsets;
    TFontSystem& system = FontSystem();
    const std::lock_guard<std::mutex> guard(system.Lock());
    // Collects the union over the family's faces. Each must be opened to read its tables; those
    // that fail are passed over.
    for (const TFontFileLocation& face : faces) {
      const TFaceEntry* entry = system.Entry(face.FileName, face.FaceIndex);
      if (!entry) continue;
      for (const TFontCharset charset : entry->Charsets())
        if (std::find(charsets.begin(), charsets.end(), charset) == charsets.end()) charsets.push_back(charset);
    }
    std::sort(charsets.begin(), charsets.end());
    return charsets;
  });
}

const std::vector<WideString>& InstalledTrueTypeFamilies() {
  return FontAnswers().FontconfigAnswer(&TFontAnswerSet::FamilyLists, TFamilyList::flTrueType, [] {
    std::vector<WideString> families;
    const TFcFontSetPtr faces = ListFaces({}, FC_FAMILY, FC_FONTFORMAT);
    for (int i = 0; faces && i < faces->nfont; ++i) {
      FcChar8* family = nullptr;
      // Leaves out outline faces in other formats, such as CFF, which InstalledFontFamilies does
      // list.
      if (FcPatternText(faces->fonts[i], FC_FONTFORMAT) != "TrueType") continue;
      // Takes the first family name of a face and no further ones, unlike InstalledFontFamilies.
      if (FcPatternGetString(faces->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        families.push_back(Utf8ToWide(reinterpret_cast<const char*>(family)));
    }
    return SortedWithoutRepeats(std::move(families));
  });
}

bool IsSymbolOnlyFamily(const WideString& family) {
  // An unknown or empty family has no charsets and so counts as not symbol-only.
  const std::vector<TFontCharset> charsets = FontFamilyCharsets(family);
  return charsets.size() == 1 && charsets.front() == SYMBOL_CHARSET;
}

TTextMetric GetTextMetrics(const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  return MetricsFor(font, Select(system, font));
}

TOutlineTextMetric GetOutlineTextMetrics(const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  const TSelected selected = Select(system, font);
  const TFaceEntry& entry = *selected.Entry;
  const TFontDesignMetrics& d = entry.Design();
  // Uses the em the size was measured at, so these values agree with the text metrics below.
  const double scale = selected.Sized->EmPixels / d.UnitsPerEm;
  const auto px = [scale](int units) { return RoundToInt(units * scale); };
  TOutlineTextMetric otm;
  otm.otmTextMetrics = MetricsFor(font, selected);
  otm.otmPanoseNumber = entry.Panose();
  otm.otmfsSelection = entry.Selection();
  otm.otmEMSquare = d.UnitsPerEm;
  otm.otmAscent = px(d.TypoAscender);
  otm.otmDescent = px(d.TypoDescender);
  otm.otmLineGap = px(d.TypoLineGap);
  otm.otmsCapEmHeight = px(d.CapHeight);
  otm.otmsXHeight = px(d.XHeight);
  otm.otmrcFontBox = {px(d.FontBox.Left), px(d.FontBox.Top), px(d.FontBox.Right), px(d.FontBox.Bottom)};
  otm.otmMacAscent = px(d.Ascender);
  otm.otmMacDescent = px(d.Descender);
  otm.otmMacLineGap = px(d.LineGap);
  // Stored in tenths of a degree: -12.0 becomes -120.
  otm.otmItalicAngle = RoundToInt(d.ItalicAngle * 10);
  otm.otmsStrikeoutSize = px(d.StrikeoutSize);
  otm.otmsStrikeoutPosition = px(d.StrikeoutPosition);
  otm.otmsUnderscoreSize = px(d.UnderlineThickness);
  otm.otmsUnderscorePosition = px(d.UnderlinePosition);
  // The unscaled design values go along for callers that need them free of pixel rounding.
  otm.Design = d;
  return otm;
}

TFontSignature GetFontSignature(const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  return system.Resolve(font).Entry->Signature();
}

std::vector<TFontCharset> GetFontCharsets(const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  return system.Resolve(font).Entry->Charsets();
}

// Adds up hinted advances in whole pixels, character by character, without kerning or ligatures.
// The height comes from the font alone, so an empty text measures 0 wide and one line high.
TSize GetTextExtent(const WideString& text, const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  const TSelected selected = Select(system, font);
  TSize size{0, MetricsFor(font, selected).tmHeight};
  for (const char32_t character : CodePoints(text)) size.cx += selected.Entry->Glyph(*selected.Sized, character).Advance;
  return size;
}

int GetCharWidth(const TFont& font, char32_t character) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  const TSelected selected = Select(system, font);
  return selected.Entry->Glyph(*selected.Sized, character).Advance;
}

// Both ends are included. Stops short of Select so that no FreeType size is created or activated
// unless the advances have to be measured.
std::vector<int> GetCharWidths(const TFont& font, char16_t first, char16_t last) {
  if (last < first) return {};
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  const TFontSystem::TResolved& resolved = system.Resolve(font);
  TFaceEntry& entry = *resolved.Entry;
  const double emPixels = EmPixelsOf(font, entry.Design());
  // Names all that the advances depend on: the face, the size in 1/64 pixel, the range and the
  // FreeType version, whose hinting can differ. Fonts that resolve to the same face and size share
  // an answer.
  const TAdvancesQuestion question{{resolved.Face.FileName, resolved.Face.FaceIndex},
                                   static_cast<std::int32_t>(SizeKey(emPixels)),
                                   first,
                                   last,
                                   system.FreeTypeVersion()};
  return FontAnswers().Answer(&TFontAnswerSet::HintedAdvances, question, [&] {
    TSizedFace& sized = entry.AtSize(emPixels);
    std::vector<int> advances;
    // The range 0x20 to 0x7E holds 126 - 32 + 1 = 95 characters.
    advances.reserve(std::size_t{last} - first + 1);
    // The counter is wider than the range's type: a char16_t would wrap from 0xFFFF to 0 and never
    // pass a last of 0xFFFF.
    for (char32_t character = first; character <= last; ++character)
      advances.push_back(entry.Glyph(sized, character).Advance);
    return advances;
  });
}

int HintedGlyphLoads() { return gHintedGlyphLoads.load(std::memory_order_relaxed); }

TABC GetCharABCWidths(const TFont& font, char32_t character) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  const TSelected selected = Select(system, font);
  return selected.Entry->Glyph(*selected.Sized, character).ABC;
}

// Calls use with the lock held, which keeps the size active and the HarfBuzz font to one thread.
// The mutex is not recursive, so use must not call a function here that locks it. Nothing in the
// TShapingFace may be used after the call returns.
void WithShapingFace(const TFont& font, const std::function<void(const TShapingFace&)>& use) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  const TFontSystem::TResolved& resolved = system.Resolve(font);
  const TSelected selected = Select(system, font);
  TFaceEntry& entry = *selected.Entry;
  TSizedFace& sized = *selected.Sized;
  use(TShapingFace{entry.HarfBuzzFont(sized), sized.EmPixels, resolved.Face.FamilyName,
                   [&entry, &sized](std::uint16_t glyph) { return entry.GlyphById(sized, glyph).ABC; }});
}

// Counts list entries, so a repeated character counts each time. The look-up needs no size and
// loads no glyph.
int CountCharactersWithoutGlyph(const std::vector<char32_t>& characters, const TFont& font) {
  TFontSystem& system = FontSystem();
  const std::lock_guard<std::mutex> guard(system.Lock());
  hb_font_t* map = system.Resolve(font).Entry->CharacterMapFont();
  hb_codepoint_t glyph = 0;
  return static_cast<int>(std::count_if(characters.begin(), characters.end(), [&](char32_t character) {
    // Glyph 0 is the missing-glyph box, so a character mapped to it counts as absent.
    return !hb_font_get_nominal_glyph(map, character, &glyph) || glyph == 0;
  }));
}

}  // namespace seitenwerk
