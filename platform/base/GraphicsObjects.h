#pragma once
// Pens, brushes and fonts as attribute objects with assign semantics. Metrics of fonts come from
// the font system, not from here.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/Colors.h"
#include "platform/base/Set.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

class TBitmap;

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum class TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

// Ends and corners of a wide pen; the default leaves them to whoever draws the line.
enum class TPenEndCap { pecDefault, pecRound, pecSquare, pecFlat };
enum class TPenJoin { pjDefault, pjRound, pjBevel, pjMiter };

class TPen {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  int Width() const { return FWidth; }
  void SetWidth(int w) { FWidth = w; }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle s) { FStyle = s; }
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode m) { FMode = m; }
  // The dash and gap lengths of a psUserStyle or psAlternate pen, alternating from the first
  // dash, in the same units as the width.
  const std::vector<double>& UserDashes() const { return FUserDashes; }
  void SetUserDashes(std::vector<double> dashes) { FUserDashes = std::move(dashes); }
  TPenEndCap EndCap() const { return FEndCap; }
  void SetEndCap(TPenEndCap cap) { FEndCap = cap; }
  TPenJoin Join() const { return FJoin; }
  void SetJoin(TPenJoin join) { FJoin = join; }
  void Assign(const TPen& source) { *this = source; }
  bool operator==(const TPen&) const = default;

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = TPenStyle::psSolid;
  TPenMode FMode = TPenMode::pmCopy;
  std::vector<double> FUserDashes;
  TPenEndCap FEndCap = TPenEndCap::pecDefault;
  TPenJoin FJoin = TPenJoin::pjDefault;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle s) { FStyle = s; }
  // A pattern bitmap; when set, it paints instead of Color and Style. Shared between copies.
  const std::shared_ptr<TBitmap>& Bitmap() const { return FBitmap; }
  void SetBitmap(std::shared_ptr<TBitmap> bitmap) { FBitmap = std::move(bitmap); }
  void Assign(const TBrush& source) { *this = source; }
  bool operator==(const TBrush&) const = default;

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
  std::shared_ptr<TBitmap> FBitmap;
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;

class TFont {
public:
  TFont();
  virtual ~TFont() = default;
  TFont(const TFont&) = default;
  TFont& operator=(const TFont&) = default;

  const WideString& Name() const { return FName; }
  void SetName(const WideString& name) { FName = name; }
  // Negative: character (em) height in pixels; positive: cell height in pixels.
  int Height() const { return FHeight; }
  void SetHeight(int h) { FHeight = h; }
  // Points: −Height × 72 / PixelsPerInch (negative when Height is a cell height).
  int Size() const;
  void SetSize(int points);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int ppi) { FPixelsPerInch = ppi; }
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles s) { FStyle = s; }
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch p) { FPitch = p; }
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset c) { FCharset = c; }
  // Escapement of the text baseline in tenths of a degree, counter-clockwise.
  int Orientation() const { return FOrientation; }
  void SetOrientation(int tenths) { FOrientation = tenths; }

  // Copies every attribute; subclasses extend it with their own fields.
  virtual void Assign(const TFont& source);
  bool SameAttributes(const TFont& other) const;

private:
  WideString FName;
  int FHeight;
  int FPixelsPerInch;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontPitch FPitch = TFontPitch::fpDefault;
  TFontCharset FCharset = DEFAULT_CHARSET;
  int FOrientation = 0;
};

}  // namespace seitenwerk
