#pragma once
// Text analysis for the PDF writer: a line is split into runs of one script and direction, the
// runs are put in visual order, and each run is either left simple (one byte per character in
// the line's face) or shaped into glyphs, in another installed face when the line's face lacks
// some. TkvMapFont chooses TrueType faces for fonts that name none and supplies the fallback
// faces; its caches live as long as it does.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/BiDiMode.h"
#include "platform/base/GraphicsObjects.h"
#include "platform/base/Set.h"
#include "platform/base/StringList.h"
#include "platform/base/Unicode.h"
#include "platform/text/TextMetrics.h"

namespace seitenwerk {

enum class TkvGlyphType { gdComplex, gdLigature, gdRTL };
using TkvGlyphTypes = TSet<TkvGlyphType>;

enum class TkvScriptVisAttr { svClusterStart, svDiacritic, svZeroWidth };
using TkvScriptVisAttrs = TSet<TkvScriptVisAttr>;

// Logical clusters: for each character of a run, the index of the first glyph of its cluster.
using TkvWordArray = std::vector<std::uint16_t>;

struct TkvRunInfo {
  TkvGlyphTypes GlyphType;
  int StartPos = 0;  // first character of the run in the analysed text
  int EndPos = 0;    // just past the run's last character
  bool IsFontMapped = false;
  std::vector<TkvScriptVisAttrs> VisAttr;  // one entry per glyph
  bool ScriptProcessingRequired = false;
  WideString MappedFontName;
};

class TkvGlyphInfo {
public:
  TkvGlyphInfo() = default;
  TkvGlyphInfo(std::uint16_t AID, int AAdvWidth, const TABC& AABCWidth, int APos, const TFont& AFont);

  std::uint16_t ID() const { return FID; }
  void SetID(std::uint16_t value) { FID = value; }
  // Advance in pixels at the analysed font's size.
  int AdvWidth() const { return FAdvWidth; }
  void SetAdvWidth(int value) { FAdvWidth = value; }
  const TABC& ABCWidth() const { return FABCWidth; }
  void SetABCWidth(const TABC& value) { FABCWidth = value; }
  // Running glyph index within one analysis.
  int Position() const { return FPosition; }
  void SetPosition(int value) { FPosition = value; }
  const WideString& FontName() const { return FFontName; }
  void SetFontName(const WideString& value) { FFontName = value; }

  void Assign(const TkvGlyphInfo& source) { *this = source; }

private:
  std::uint16_t FID = 0;
  int FAdvWidth = 0;
  TABC FABCWidth;
  int FPosition = 0;
  WideString FFontName;
};

// A list of glyph infos. An owning list frees the items it holds when they are deleted, cleared
// or when the list goes; Extract hands one item out without freeing it.
class TkvGlyphInfoList {
public:
  TkvGlyphInfoList() = default;
  explicit TkvGlyphInfoList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TkvGlyphInfoList();
  TkvGlyphInfoList(const TkvGlyphInfoList&) = delete;
  TkvGlyphInfoList& operator=(const TkvGlyphInfoList&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError for an index out of range.
  TkvGlyphInfo* GetItem(int index) const;
  TkvGlyphInfo* Items(int index) const { return GetItem(index); }

  // An owning list takes the item over.
  int Add(TkvGlyphInfo* item);
  int Add(std::unique_ptr<TkvGlyphInfo> item) { return Add(item.release()); }
  void Delete(int index);
  void Clear();
  // Removes the item from the list; the caller owns it afterwards.
  std::unique_ptr<TkvGlyphInfo> Extract(int index);

private:
  std::vector<TkvGlyphInfo*> FItems;
  bool FOwnsObjects = true;
};

// Called once per run of a line, in visual order. ARunIndex is the run's visual position from 0,
// ARunCount the number of runs of the line. AGlyphInfoList is null for a simple run; for a shaped
// run it holds the glyphs (the list owns them), and the callback may move it out to keep it.
using TkvScriptRunCallback =
    std::function<void(const WideString& AText, int ARunIndex, int ARunCount,
                       std::unique_ptr<TkvGlyphInfoList>& AGlyphInfoList, const TkvRunInfo& AGlyphDetail,
                       const TkvWordArray& ALogClust)>;

// The characters each glyph of a shaped run stands for, for text extraction: the glyph that
// starts a cluster gets the cluster's characters in logical order, the cluster's other glyphs
// get none. Right-to-left runs list their glyphs in visual order, so their first glyph usually
// stands for the run's last characters.
std::vector<WideString> GlyphCharacters(const WideString& ARunText, const TkvWordArray& ALogClust, int AGlyphCount);

class TkvMapFont;

class TkvStringAnalyzer {
public:
  // Analyses one line and calls the callback once per run. A run that no installed face can show
  // whole is shaped in the face that misses the fewest of its characters. Nothing happens for an
  // empty text or an empty callback. Glyph advances are in pixels at AFont's size.
  void StringAnalyze(const WideString& AText, TBiDiMode ABiDiMode, const TFont& AFont,
                     const TkvScriptRunCallback& AScriptRunCallback, TkvMapFont& AMapFont);

private:
  TkvMapFont* FMapFont = nullptr;
};

// Entries of the font mapper's caches.
struct TkvMappedFont {
  WideString FFontName;
};
struct TkvFontUnicodeSubRangeInfo {
  bool FLatinCharRange = true;
};
struct TkvFontSizeMapping {
  TFont FFont;  // its size holds the computed point size
  int FInputFontSize = 0;
};

class TkvMapFont {
public:
  // The installed faces are those with a TrueType program: a run can only be written in a face
  // whose program the PDF can embed.
  TkvMapFont();
  // A mapper that takes the given faces as the installed ones.
  explicit TkvMapFont(const std::vector<WideString>& AInstalledFaces);
  ~TkvMapFont();
  TkvMapFont(const TkvMapFont&) = delete;
  TkvMapFont& operator=(const TkvMapFont&) = delete;

  // Result code of the last font-linking call.
  std::int32_t LastResult() const { return FLastResult; }
  // Code-page mask of the text GetMappedFont analysed last.
  std::uint32_t PrevCodePages() const { return FPrevCodePages; }
  // Faces that have shaped a run, in order of first success.
  const TWideStringList& AllUsedFonts() const { return FAllUsedFonts; }
  // The installed faces, "Arial Unicode MS" last.
  const TWideStringList& SysFontList() const { return FSysFontList; }
  // Latin-text substitutions made for faces without the Latin range: face -> substitute.
  const TWideStringList& UnicodeRangeMappedFonts() const { return FUnicodeRangeMappedFonts; }

  // Makes AFont name an installed TrueType face and returns it: the face itself when installed,
  // else the face the font system measures and draws it with, else the face font linking picks
  // for the text. The choice is kept per face name.
  TFont& GetTrueTypeFont(const WideString& AText, TFont& AFont);
  // Point size of a font whose size is given as a character height.
  int GetFontSize(const TFont& AFont);
  // A new font naming the face font linking chooses for the text.
  std::unique_ptr<TFont> GetMappedFont(const WideString& AText, const TFont& AFont);
  // Fallback faces, each a copy of AFont with another name: the faces that shaped runs before,
  // the most recent first (a default font once the list is exhausted), and the installed faces
  // not among them (AFont itself once they are exhausted). Both advance the index they are given.
  std::unique_ptr<TFont> GetNextFontFromUsedList(const TFont& AFont, int& AUsedFontIndex);
  std::unique_ptr<TFont> GetNextInstalledFont(const TFont& AFont, int& AIndex);
  bool IsLatinUnicodeRangePresent(const TFont& AFont);

  // Face-name substitution recorded for a face, empty when there is none.
  WideString MappedFontName(const WideString& AFaceName) const;

private:
  friend class TkvStringAnalyzer;

  TkvMapFont(const std::vector<WideString>& AInstalledFaces, bool ASorted);
  // The positions in FSysFontList of the faces with the name, in any case.
  std::pair<std::vector<int>::const_iterator, std::vector<int>::const_iterator> SysFontPositions(
      const WideString& AFaceName) const;
  bool IsInstalled(const WideString& AFaceName) const;
  void AddUsedFont(const WideString& AFaceName);
  void AddUnicodeRangeMappedFont(const WideString& AFaceName, const WideString& ASubstitute);
  void AddMappedFont(const WideString& AFaceName, const WideString& ASubstitute);

  std::int32_t FLastResult = 0;
  std::uint32_t FPrevCodePages = 0;
  TWideStringList FHashCodePages;
  TWideStringList FMappedFontSizeList;
  TWideStringList FSysFontList;
  TWideStringList FAllUsedFonts;
  TWideStringList FMappedFonts;
  TWideStringList FUnicodeRangeMappedFonts;
  TWideStringList FUnicodeSubRangeInfo;
  // FSysFontList's positions in case-insensitive order, for binary search; and for each position,
  // whether a used face has its name, so that the fallback for a run no face can show does not
  // compare every installed face with every used one.
  std::vector<int> FSysFontOrder;
  std::vector<bool> FSysFontUsed;
  // The objects the lists above point to.
  std::vector<std::unique_ptr<TkvMappedFont>> FOwnedMappedFonts;
  std::vector<std::unique_ptr<TkvFontSizeMapping>> FOwnedSizeMappings;
  std::vector<std::unique_ptr<TkvFontUnicodeSubRangeInfo>> FOwnedSubRangeInfos;
};

}  // namespace seitenwerk
