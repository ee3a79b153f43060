#pragma once
// Font objects of the PDF writer: one per face, style, kind of PDF font and writing direction a
// document uses. A font object measures its face once, records the characters or glyphs the text
// uses, and at the end of the document gives the texts of its PDF dictionaries, its ToUnicode
// CMap and its TrueType program (whole or subset, through TkvTrueTypeSubsetter). The PDF writer
// numbers, frames and writes these texts; nothing here knows the file.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fonts/TrueTypeSubsetter.h"
#include "fonts/kvClasses3.h"
#include "fonts/kvGlyphInfo.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Rect.h"
#include "platform/base/Streams.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

enum class TkvFontType { ftTrueType, ftType1, ftStdType1 };

// The kind of PDF font: a simple TrueType font in WinAnsiEncoding, or a Type0 font whose codes
// are the glyph ids of its CIDFontType2 descendant.
enum class TkvFontEncoding { feWinAnsi, feCID };

// Metrics of a face in 1/1000 em (the face measured at 1000 points) unless said otherwise. The
// four strike-out and underline values are in points at the font's own size.
class TkvPDFFontInfo {
public:
  explicit TkvPDFFontInfo(const TFont& AFont);

  std::int32_t FfiFontObjRef = 0;  // object number of the font dictionary
  std::array<std::int32_t, 224> FfiWidths{};  // advances of the codes 32..255
  std::int32_t FfiFlags = 0;  // font descriptor flags
  TRect FfiFontBBox{-250, -200, 1000, 900};
  double FfiAscent = 800;
  double FfiDescent = -200;
  double FfiCapHeight = 700;
  std::int32_t FfiAvgWidth = 576;
  std::int32_t FfiMaxWidth = 576;
  std::int32_t FfiStemV = 0;
  std::int32_t FfiItalicAngle = 0;  // whole degrees
  double FfiStrikeoutSize;
  double FfiStrikeoutPosition;
  double FfiUnderscoreSize;
  double FfiUnderscorePosition = -1.0;
  TkvFontType FfiType = TkvFontType::ftTrueType;
  bool FfiIsFixedPitch = false;
};

// The installed face behind a face name: a vertical face ("@" before the name) is the same
// font file, its glyphs turned by the writer.
WideString InstalledFaceName(const WideString& AFaceName);

// The character set of the system ANSI code page (ANSI_CHARSET for code pages without one).
TFontCharset CharsetFromACP();
// CharsetFromACP of the code page in force; DEFAULT_CHARSET of a font stands for it.
TFontCharset SystemAnsiCharset();

class TkvPDFFont : public TkvTrueTypeSubsetter {
public:
  // Measures the face of AFont (a private copy is kept). AFontObjRef is the object number the
  // writer reserved for the font dictionary. AIsCID chooses a Type0 font; ASubset says that the
  // program will be embedded as a subset, so the characters a simple font uses are recorded.
  TkvPDFFont(const TFont& AFont, int AFontObjRef, bool AIsCID, bool ASubset, bool ACharset);
  ~TkvPDFFont() override;

  // Records the characters of text written with a simple font (only for subset TrueType fonts).
  void AddUsedCharacters(const WideString& AText);
  // Records the glyphs of a shaped run written with a Type0 font: each new glyph id with the
  // character at the same index of AText and its advance (pixels at 1000 points). When the run
  // has one glyph per code point, a surrogate pair counts as one character.
  void AddUsedGlyphs(const WideString& AText, const TkvGlyphInfoList& AGlyphList);

  // Same face name (case-sensitive), bold and italic.
  bool IsEqual(const TFont& AFont) const;
  // ... and the same kind of PDF font and writing direction.
  bool IsEqual(const TFont& AFont, TkvFontEncoding AEncoding, bool AIsIdentityH) const;

  // Dictionary texts without the outer "<<" ">>". References are "N 0 R" texts.
  std::string GetType0FontDictionary(int AFontNo, const std::string& AUnicodeObjRef,
                                     const std::string& ADesFontObjRef) const;
  // Registry and AOrdering are complete PDF string tokens.
  std::string GetCIDFontDictionary(const std::string& AFontDescriptorRef, const std::string& Registry,
                                   const std::string& AOrdering) const;
  static std::string GetCIDFontRegistryEntry() { return "Adobe"; }
  static std::string GetCIDFontOrderingEntry() { return "Identity"; }
  // The descriptor of a Type0 font; an empty AFontFile2Obj references no program.
  std::string GetFontDescriptor(const std::string& AFontFile2Obj) const;
  // The width array's contents: "id[width]" per recorded glyph; empty for a fixed-pitch face.
  std::string GetCIDWidths() const;
  // Appends the ToUnicode CMap of the recorded glyphs; nothing when none was recorded. Called
  // once per font, at the end of the document.
  void GetCMap(TMemoryStream& AMemStream);

  // The simple font's widths text: the 224 widths separated by single blanks.
  std::string GetWidthsText() const;

  // Six capital letters that stand before the base font name of a subset, different for every
  // object number.
  std::string SubsetTag() const;

  const std::string& BaseFont() const { return FBaseFont; }
  bool Subset() const { return FSubset; }
  void SetSubset(bool value) { FSubset = value; }
  TkvFontEncoding FontEncoding() const { return FFontEncoding; }
  void SetFontEncoding(TkvFontEncoding value) { FFontEncoding = value; }
  bool IsIdentityH() const { return FIsIdentityH; }
  void SetIsIdentityH(bool value) { FIsIdentityH = value; }
  const TFont& Font() const { return FFont; }
  TkvPDFFontInfo& FontInfo() { return *FFontInfo; }
  const TkvPDFFontInfo& FontInfo() const { return *FFontInfo; }
  // Per recorded glyph (Type0) or per character of the face's map (simple subset font).
  const std::vector<std::uint16_t>& CIDs() const { return FCID; }
  const std::vector<char32_t>& CharCodes() const { return FCharCode; }
  const std::vector<int>& Widths() const { return FWidths; }
  const std::vector<char16_t>& IncludedCharCodes() const { return FIncludedCharCode; }
  std::int32_t FirstGlyph() const { return FFirstGlyph; }
  std::int32_t LastGlyph() const { return FLastGlyph; }

  // Whether the face delivers a TrueType program; with ACharset also whether it is installed
  // in the font's character set (DEFAULT_CHARSET stands for the system's).
  bool IsTrueTypeFont(bool ACharset);

  struct TMeasuredFace;

protected:
  void LoadFontInfo(bool ASubset, bool ACharset);
  void MakeBaseFont();
  void LoadCharToGlyphMap();

private:
  // Measures the face; sets the font's charset as IsTrueTypeFont finds it.
  TMeasuredFace MeasureFace(bool ASubset, bool ACharset);

  // Stands in FCharCode for a glyph that no character of its run produced; it gets no ToUnicode
  // entry.
  static constexpr char32_t kNoCharacter = 0xFFFF;

  void AddUsedGlyph(std::uint16_t AGlyphID, char32_t AChar, int AAdvWidth);
  void AddUsedGlyphID(std::uint16_t AGlyphID);
  // The glyph the loaded map gives the character.
  std::optional<std::uint16_t> MappedGlyphOf(char16_t AChar) const;
  std::string TaggedName() const;

  std::string FBaseFont;
  std::string FPDFCMap;
  bool FSubset = false;
  std::vector<char16_t> FIncludedCharCode;
  std::int32_t FFirstGlyph = 2147483647;
  std::int32_t FLastGlyph = 0;
  TkvFontEncoding FFontEncoding = TkvFontEncoding::feWinAnsi;
  bool FIsIdentityH = true;
  TFont FFont;
  std::unique_ptr<TkvPDFFontInfo> FFontInfo;
  std::vector<std::uint16_t> FCID;
  std::vector<char32_t> FCharCode;  // code points: a surrogate pair is one character
  std::vector<int> FWidths;
  // Membership of glyph ids and characters, so that recording a long text stays linear.
  std::vector<bool> FRecordedGlyph;   // glyph id in FCID (Type0)
  std::vector<bool> FUsedGlyph;       // glyph id in UsedGlyphs()
  std::vector<bool> FIncludedChar;    // character in FIncludedCharCode
  bool FCharMapLoaded = false;  // FCID and FCharCode hold the face's character map
  // Indices of FCharCode ordered by character, the first of equal characters first, for a map
  // whose characters are out of order; empty for an ordered one.
  std::vector<std::uint32_t> FCharOrder;
};

}  // namespace seitenwerk
