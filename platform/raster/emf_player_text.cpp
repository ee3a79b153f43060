// Text records of the player: the logical font (the face the font system resolves, its height,
// weight, italics, escapement), text analysis and shaping as the PDF writer does them (visual
// order, shaped clusters, fallback faces for missing glyphs) or glyph indices of the face, the
// reference point with the alignment flags, the record's advances, the opaque and clipping
// rectangles, underline and strike-out from the face's metrics, and text inside path brackets.

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "platform/base/Unicode.h"
#include "platform/raster/EmfPlayerContext.h"
#include "platform/text/FontFallback.h"
#include "platform/text/FontSystem.h"
#include "platform/text/GlyphCharacters.h"
#include "platform/text/SymbolEncoding.h"
#include "platform/text/TextShaping.h"

namespace seitenwerk {

namespace emf_player {

namespace {

// The graphics mode in which the world transform shapes glyphs too (GM_ADVANCED).
constexpr std::uint32_t kAdvancedGraphicsMode = 2;

// The Windows code page of a font's character set, for 8-bit strings: the ANSI code page where
// the set names none.
int StringCodePage(std::uint8_t charset) {
  const int codePage = CodePageOfCharset(charset);
  return codePage != 0 ? codePage : AnsiCodePage();
}

// The advances of an 8-bit string's UTF-16 units from the advances of its bytes: a character of
// two bytes (double-byte code pages) takes both its bytes' advances. Unchanged where the bytes
// and the units match one to one, or where the string does not split into such characters.
std::vector<double> UnitAdvances(const std::string& bytes, int codePage, std::size_t units,
                                 const std::vector<double>& byteAdvances) {
  if (units == bytes.size() || byteAdvances.size() != bytes.size()) return byteAdvances;
  std::vector<double> advances;
  for (std::size_t i = 0; i < bytes.size();) {
    WideString one = CodePageToWide(bytes.substr(i, 1), codePage);
    std::size_t length = 1;
    if ((one.size() != 1 || one[0] == 0xFFFD || one[0] == 0x1A) && i + 1 < bytes.size()) {
      one = CodePageToWide(bytes.substr(i, 2), codePage);
      length = 2;
    }
    double advance = 0;
    for (std::size_t k = 0; k < length; ++k) advance += byteAdvances[i + k];
    for (std::size_t k = 0; k < one.size(); ++k) advances.push_back(k == 0 ? advance : 0);
    i += length;
  }
  return advances.size() == units ? advances : byteAdvances;
}

// The platform's font for a logical font, at the given em height in pixels.
TFont PlatformFont(const TFontObject& logical, int emPixels = 1000) {
  TFont font;
  font.SetName(Utf8ToWide(logical.Face));
  font.SetHeight(-emPixels);
  TFontStyles style;
  if (logical.Weight == 700) style.Include(TFontStyle::fsBold);
  if (logical.Italic) style.Include(TFontStyle::fsItalic);
  font.SetStyle(style);
  font.SetCharset(logical.Charset);
  if ((logical.PitchAndFamily & 3) == 1) font.SetPitch(TFontPitch::fpFixed);
  else if ((logical.PitchAndFamily & 3) == 2) font.SetPitch(TFontPitch::fpVariable);
  return font;
}

// The face the font system chose, as a cairo font face. Faces are loaded once per file and kept
// for the life of the program, as cairo's faces refer to them; null when the file cannot be read.
cairo_font_face_t* DrawingFace(const TFontFace& face) {
  static std::mutex lock;
  static FT_Library library = nullptr;
  static std::map<std::pair<std::string, int>, cairo_font_face_t*> faces;
  const std::lock_guard<std::mutex> guard(lock);
  const auto key = std::make_pair(face.FileName, face.FaceIndex);
  const auto found = faces.find(key);
  if (found != faces.end()) return found->second;
  cairo_font_face_t* result = nullptr;
  FT_Face ftFace = nullptr;
  if ((library || FT_Init_FreeType(&library) == 0) && !face.FileName.empty() &&
      FT_New_Face(library, face.FileName.c_str(), face.FaceIndex, &ftFace) == 0)
    result = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  faces.emplace(key, result);
  return result;
}

// A box given by two corners, normalised; empty when it has no area.
struct TTextBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool Empty() const { return !(Width > 0 && Height > 0); }
};

TTextBox NormalisedBox(const TRect& box) {
  return {static_cast<double>(std::min(box.Left, box.Right)), static_cast<double>(std::min(box.Top, box.Bottom)),
          std::abs(static_cast<double>(box.Right) - box.Left), std::abs(static_cast<double>(box.Bottom) - box.Top)};
}

// The text's space at its reference point: the mapping, turned upright again where it mirrors, so
// that text never reads mirrored, then turned by the escapement. The escapement turns
// counter-clockwise in logical space taken with y downwards, so where the mapping turns y upwards
// the angle is mirrored too: text at 270 degrees runs down the page in MM_TEXT and up it there.
// Unless the record asks for the advanced graphics mode, glyphs keep their own proportions where
// the mapping scales x and y differently: the font's height follows y.
struct TTextSpace {
  cairo_matrix_t Matrix;
  double AdvanceScale = 1;  // takes logical x distances into the text's space
  double Turn = -1;         // the sign of a counter-clockwise angle in the text's space
};

TTextSpace TextSpace(const cairo_matrix_t& toTarget, double originX, double originY, double escapement,
                     bool keepProportions) {
  double x = originX, y = originY;
  cairo_matrix_transform_point(&toTarget, &x, &y);
  TTextSpace space;
  cairo_matrix_t& m = space.Matrix;
  cairo_matrix_init(&m, toTarget.xx, toTarget.yx, toTarget.xy, toTarget.yy, x, y);
  if (toTarget.xx * toTarget.yy - toTarget.xy * toTarget.yx < 0) {
    // Of the two axes, the one that turns round is y, unless x points to the left.
    if (m.xx >= 0) {
      m.xy = -m.xy;
      m.yy = -m.yy;
      space.Turn = 1;
    } else {
      m.xx = -m.xx;
      m.yx = -m.yx;
    }
  }
  const double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
  if (keepProportions && sx > 0 && sy > 0) {
    m.xx *= sy / sx;
    m.yx *= sy / sx;
    space.AdvanceScale = sx / sy;
  }
  cairo_matrix_rotate(&m, space.Turn * escapement / 10.0 * std::numbers::pi / 180);
  return space;
}

// Sets the face that the font system matches for the logical font on cr, so that text is drawn
// in the face it is measured with elsewhere, at its em height. A negative height is the em
// height, a positive one the cell height (the face's ascent and descent as the font system
// measures them); 0 is the default size. Returns the em height, 0 when it cannot be drawn.
double SelectDrawingFont(cairo_t* cr, const TFontObject& font) {
  const TFont platformFont = PlatformFont(font);
  if (cairo_font_face_t* face = DrawingFace(ResolveFontFace(platformFont))) {
    cairo_set_font_face(cr, face);
  } else {
    cairo_select_font_face(cr, font.Face.empty() ? "sans-serif" : font.Face.c_str(),
                           font.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Weight == 700 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  double em = 12;
  if (font.Height < 0) {
    em = -static_cast<double>(font.Height);
  } else if (font.Height > 0) {
    const TTextMetric metric = GetTextMetrics(platformFont);
    if (metric.tmHeight > 0) em = font.Height * 1000.0 / metric.tmHeight;
  }
  if (!(em > 0) || !std::isfinite(em) || em > 1e6) return 0;
  cairo_set_font_size(cr, em);
  return em;
}

// cairo's FreeType fonts cannot be made 64 Ki pixels or more high on the device (the failed
// attempt also leaks); glyphs that large are larger than any raster the player draws.
bool Drawable(double em, const cairo_matrix_t& toDevice) {
  const double deviceEm = em * std::sqrt(std::abs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
  return deviceEm > 0 && deviceEm < 65536;
}

// Glyphs of one face, placed in em units of the drawing size from the reference point along
// the baseline (y downwards).
struct TFaceRun {
  cairo_font_face_t* Face = nullptr;
  std::vector<cairo_glyph_t> Glyphs;
};

struct TTextLayout {
  std::vector<TFaceRun> Runs;
  double Width = 0;  // the pen's advance over the whole text
};

// The record's advance of a UTF-16 unit; 0 for units the spacing array does not reach.
double AdvanceAt(const std::vector<double>& advances, std::size_t i) { return i < advances.size() ? advances[i] : 0; }

// A cluster of a shaped item: the characters [CharBegin, CharEnd) drawn by the glyphs
// [GlyphBegin, GlyphEnd) (glyphs in visual order).
struct TCluster {
  std::size_t CharBegin, CharEnd, GlyphBegin, GlyphEnd;
};

std::vector<TCluster> ClustersOf(const TShapedText& shaped, bool rightToLeft) {
  std::vector<TCluster> clusters;
  const std::vector<std::uint16_t>& logClust = shaped.LogClust;
  for (std::size_t i = 0; i < logClust.size(); ++i)
    if (i == 0 || logClust[i] != logClust[i - 1]) clusters.push_back({i, i, logClust[i], logClust[i]});
  const std::size_t glyphCount = shaped.Glyphs.size();
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    TCluster& cluster = clusters[k];
    cluster.CharEnd = k + 1 < clusters.size() ? clusters[k + 1].CharBegin : logClust.size();
    // A cluster's first glyph in reading order is its leftmost in a left-to-right item and its
    // rightmost in a right-to-left one; its glyphs reach to the next cluster's first.
    const std::size_t first = std::min<std::size_t>(cluster.GlyphBegin, glyphCount);
    if (rightToLeft) {
      cluster.GlyphEnd = std::min(first + 1, glyphCount);
      cluster.GlyphBegin = k + 1 < clusters.size() ? std::min<std::size_t>(clusters[k + 1].GlyphBegin + 1u, glyphCount) : 0;
    } else {
      cluster.GlyphBegin = first;
      cluster.GlyphEnd = k + 1 < clusters.size() ? std::min<std::size_t>(clusters[k + 1].GlyphBegin, glyphCount) : glyphCount;
    }
    if (cluster.GlyphEnd < cluster.GlyphBegin) cluster.GlyphEnd = cluster.GlyphBegin;
  }
  return clusters;
}

std::size_t MissingGlyphCount(const TShapedText& shaped) {
  return static_cast<std::size_t>(std::count_if(shaped.Glyphs.begin(), shaped.Glyphs.end(),
                                                [](const TShapedGlyph& glyph) { return glyph.Id == 0; }));
}

// An item shaped in the font's face or, when that face lacks some of its characters, in the
// installed face that has them.
struct TShapedItem {
  TShapedText Shaped;
  TFont Font;
};

TShapedItem ShapeItem(std::u16string_view text, const TScriptAnalysis& analysis, const TFont& font) {
  TShapedItem item{ShapeText(text, analysis, font), font};
  if (!item.Shaped.MissingGlyphs) return item;
  const WideString family = FallbackFontFamily(text, font);
  if (family.empty() || WideCompareText(family, item.Shaped.FamilyName) == 0) return item;
  TFont fallback = font;
  fallback.SetName(family);
  TShapedText shaped = ShapeText(text, analysis, fallback);
  if (MissingGlyphCount(shaped) < MissingGlyphCount(item.Shaped)) item = {std::move(shaped), fallback};
  return item;
}

// Characters through the text analysis that the PDF writer uses: items in visual order, each
// shaped (with a fallback face where the font lacks glyphs); every cluster takes the record's
// advances of its characters, or its glyphs' own advances without a spacing array. shapingFont is
// the logical font at its em on the target; scale takes its pixels to the drawing's em units.
TTextLayout LayOutCharacters(const WideString& text, const std::vector<double>& advances, bool rightToLeft,
                             const TFont& shapingFont, double scale) {
  TTextLayout layout;
  const std::vector<TScriptItem> items = ItemizeText(text, rightToLeft);
  std::vector<std::uint8_t> levels;
  for (const TScriptItem& item : items) levels.push_back(item.Analysis.Level);
  const std::vector<int> order = LayoutItems(levels);
  double pen = 0;
  for (const int index : order) {
    const auto i = static_cast<std::size_t>(index);
    const std::size_t start = static_cast<std::size_t>(items[i].CharPos);
    const std::size_t end = i + 1 < items.size() ? static_cast<std::size_t>(items[i + 1].CharPos) : text.size();
    const bool itemRightToLeft = items[i].Analysis.RightToLeft();
    const TShapedItem shaped = ShapeItem(std::u16string_view(text).substr(start, end - start), items[i].Analysis,
                                         shapingFont);
    const std::vector<TShapedGlyph>& glyphs = shaped.Shaped.Glyphs;
    const std::vector<TCluster> clusters = ClustersOf(shaped.Shaped, itemRightToLeft);
    std::vector<double> widths;
    double itemWidth = 0;
    for (const TCluster& cluster : clusters) {
      double width = 0;
      if (!advances.empty()) {
        for (std::size_t c = cluster.CharBegin; c < cluster.CharEnd; ++c) width += AdvanceAt(advances, start + c);
      } else {
        for (std::size_t g = cluster.GlyphBegin; g < cluster.GlyphEnd; ++g) width += glyphs[g].Advance * scale;
      }
      widths.push_back(width);
      itemWidth += width;
    }
    TFaceRun run;
    run.Face = DrawingFace(ResolveFontFace(shaped.Font));
    double reading = 0;  // the advance of the clusters before, in reading order
    for (std::size_t k = 0; k < clusters.size(); ++k) {
      const double left = itemRightToLeft ? pen + itemWidth - reading - widths[k] : pen + reading;
      double x = left;
      for (std::size_t g = clusters[k].GlyphBegin; g < clusters[k].GlyphEnd; ++g) {
        run.Glyphs.push_back({glyphs[g].Id, x + glyphs[g].OffsetX * scale, -glyphs[g].OffsetY * scale});
        x += glyphs[g].Advance * scale;
      }
      reading += widths[k];
    }
    pen += itemWidth;
    if (run.Face) layout.Runs.push_back(std::move(run));
  }
  layout.Width = pen;
  return layout;
}

// Glyph indices of the font's face, one per unit, at the record's advances or at their own.
TTextLayout LayOutGlyphIndices(const WideString& glyphs, const std::vector<double>& advances,
                               cairo_font_face_t* face, cairo_scaled_font_t* scaled) {
  TTextLayout layout;
  TFaceRun run{face, {}};
  double pen = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    cairo_glyph_t glyph{glyphs[i], pen, 0};
    run.Glyphs.push_back(glyph);
    if (!advances.empty()) {
      pen += AdvanceAt(advances, i);
    } else {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(scaled, &glyph, 1, &extents);
      pen += extents.x_advance;
    }
  }
  if (face) layout.Runs.push_back(std::move(run));
  layout.Width = pen;
  return layout;
}

// The shift of the glyphs from the reference point that the alignment flags ask for.
struct TTextShift {
  double X = 0, Y = 0;
};

TTextShift AlignmentShift(std::uint32_t align, double width, double ascent, double descent) {
  TTextShift shift;
  if ((align & TA_CENTER) == TA_CENTER) shift.X = -width / 2;
  else if (align & TA_RIGHT) shift.X = -width;
  const std::uint32_t vertical = align & TA_BASELINE;
  shift.Y = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -descent : ascent;
  return shift;
}

}  // namespace

WideString TPlayer::RecordText(const TEmrExtTextOut& r) const {
  if (r.Wide()) return r.WideText();
  return CodePageToWide(r.AnsiText(), StringCodePage(FState.Font.Charset));
}

void TPlayer::ExtTextOut(const TEmrExtTextOut& r) {
  const TPoint reference = r.Reference();
  const std::uint32_t options = r.Options();
  const TTextBox box = NormalisedBox(r.ClipRect());
  const bool glyphIndices = options & ETO_GLYPH_INDEX;
  // Glyph indices are 16-bit units whatever the record's kind.
  WideString text;
  if (glyphIndices && !r.Wide()) {
    for (const char unit : r.AnsiText()) text.push_back(static_cast<unsigned char>(unit));
  } else {
    text = RecordText(r);
  }
  // The x advances only; with ETO_PDY every character has an x and a y advance.
  std::vector<double> advances;
  const std::vector<std::int32_t> dx = r.Dx();
  const std::size_t step = options & ETO_PDY ? 2 : 1;
  for (std::size_t i = 0; i < dx.size(); i += step) advances.push_back(dx[i]);
  if (!r.Wide() && !glyphIndices)
    advances = UnitAdvances(r.AnsiText(), StringCodePage(FState.Font.Charset), text.size(), advances);
  if (!UseLogical(FPathCr)) return;
  const cairo_matrix_t toTarget = LogicalToTarget();

  if ((options & ETO_OPAQUE) && !box.Empty() && !FInPath) {
    ApplyClip(FCr);
    cairo_set_matrix(FCr, &toTarget);
    cairo_new_path(FCr);
    cairo_rectangle(FCr, box.Left, box.Top, box.Width, box.Height);
    SetColor(FCr, FState.BkColor);
    cairo_fill(FCr);
  }
  if (text.empty()) return;

  cairo_t* cr = FInPath ? FPathCr : FCr;
  if (!FInPath) ApplyClip(FCr);
  if ((options & ETO_CLIPPED) && !box.Empty() && !FInPath) {
    cairo_set_matrix(cr, &toTarget);
    cairo_new_path(cr);
    cairo_rectangle(cr, box.Left, box.Top, box.Width, box.Height);
    cairo_clip(cr);
    ClipChangedOnTarget();
  }
  const TFontObject& font = FState.Font;
  const bool updateCP = FState.TextAlign & TA_UPDATECP;
  const bool advancedMode = r.GraphicsMode() == kAdvancedGraphicsMode;
  const TTextSpace space = TextSpace(toTarget, updateCP ? FState.CurrentX : reference.X,
                                     updateCP ? FState.CurrentY : reference.Y, font.Escapement, !advancedMode);
  const cairo_matrix_t& textMatrix = space.Matrix;
  const double advanceScale = space.AdvanceScale;
  for (double& advance : advances) advance *= advanceScale;
  cairo_set_matrix(cr, &textMatrix);
  const double em = SelectDrawingFont(cr, font);
  if (em == 0 || !Drawable(em, textMatrix)) return;
  if (advancedMode && font.Orientation != font.Escapement) {
    // The glyphs turn by their own angle along a baseline that follows the escapement.
    cairo_matrix_t glyphs;
    cairo_get_font_matrix(cr, &glyphs);
    cairo_matrix_rotate(&glyphs, space.Turn * (font.Orientation - font.Escapement) / 10.0 * std::numbers::pi / 180);
    cairo_set_font_matrix(cr, &glyphs);
  }
  // Text is measured and shaped at its em on the target, with advances hinted and rounded to
  // whole pixels there, as a device measures it (and as the PDF writer's measurements are).
  // Beyond a few thousand pixels hinting changes nothing, and the faces are not sized larger.
  const double targetEm = std::min(em * std::hypot(textMatrix.xy, textMatrix.yy), 4096.0);
  const int emPixels = std::max(1, static_cast<int>(std::nearbyint(targetEm)));
  const TFont shapingFont = PlatformFont(font, emPixels);
  const double scale = em / emPixels;
  // Glyph indices mean something only in the face they were taken from. In a stand-in face they
  // are read back as the characters they stand for, where that can be told, as the vector page
  // reads them; glyphs that cannot be told are dropped with their advances.
  bool drawsGlyphs = glyphIndices;
  if (glyphIndices && WideCompareText(ResolveFontFace(shapingFont).FamilyName, shapingFont.Name()) != 0) {
    const std::vector<std::uint16_t> ids(text.begin(), text.end());
    const std::vector<char16_t> characters = GlyphCharacters(shapingFont, ids);
    WideString kept;
    std::vector<double> keptAdvances;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if (characters[i] == 0) continue;
      kept.push_back(characters[i]);
      if (i < advances.size()) keptAdvances.push_back(advances[i]);
    }
    if (kept.empty()) return;
    if (keptAdvances.size() != kept.size()) keptAdvances.clear();
    text = std::move(kept);
    advances = std::move(keptAdvances);
    drawsGlyphs = false;
  }
  // The Symbol face's codes are drawn as the characters they stand for, in the face that
  // stands in for it.
  if (!glyphIndices && WideCompareText(shapingFont.Name(), u"Symbol") == 0 &&
      WideCompareText(ResolveFontFace(shapingFont).FamilyName, u"Symbol") != 0)
    text = SymbolTextToUnicode(text);
  const TTextMetric metric = GetTextMetrics(shapingFont);
  const TTextLayout layout =
      drawsGlyphs ? LayOutGlyphIndices(text, advances, cairo_get_font_face(cr), cairo_get_scaled_font(cr))
                   : LayOutCharacters(text, advances, FState.TextAlign & TA_RTLREADING, shapingFont, scale);
  const TTextShift shift = AlignmentShift(FState.TextAlign, layout.Width, metric.tmAscent * scale,
                                          metric.tmDescent * scale);
  if (!FInPath && FState.BkMode == OPAQUE) {
    cairo_new_path(cr);
    cairo_rectangle(cr, shift.X, shift.Y - metric.tmAscent * scale, layout.Width, metric.tmHeight * scale);
    SetColor(cr, FState.BkColor);
    cairo_fill(cr);
  }
  const cairo_font_face_t* selected = cairo_get_font_face(cr);
  for (const TFaceRun& run : layout.Runs) {
    std::vector<cairo_glyph_t> glyphs = run.Glyphs;
    for (cairo_glyph_t& g : glyphs) {
      g.x += shift.X;
      g.y += shift.Y;
    }
    if (run.Face != selected) {
      cairo_set_font_face(cr, run.Face);
      selected = run.Face;
    }
    if (FInPath) {
      cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    } else {
      SetColor(cr, FState.TextColor);
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
  }
  if (!FInPath) {
    SetColor(cr, FState.TextColor);
    PaintDecorations(cr, shapingFont, font.Underline, font.StrikeOut, shift.X, shift.Y, layout.Width, scale);
  }
  if (updateCP) {
    // The current position moves along the baseline by the text's advance.
    const double angle = font.Escapement / 10.0 * std::numbers::pi / 180;
    FState.CurrentX += layout.Width / advanceScale * std::cos(angle);
    FState.CurrentY -= layout.Width / advanceScale * std::sin(angle);
  }
}

void TPlayer::PaintDecorations(cairo_t* cr, const TFont& shapingFont, bool underline, bool strikeOut, double x,
                               double y, double width, double scale) {
  if (!underline && !strikeOut) return;
  // The face's own lines: their positions above the baseline and their thickness.
  const TOutlineTextMetric metric = GetOutlineTextMetrics(shapingFont);
  auto line = [&](int position, int size) {
    const double thickness = std::max(size, 1) * scale;
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y - position * scale - thickness / 2, width, thickness);
    cairo_fill(cr);
  };
  if (underline) line(metric.otmsUnderscorePosition, metric.otmsUnderscoreSize);
  if (strikeOut) line(metric.otmsStrikeoutPosition, metric.otmsStrikeoutSize);
}

void TPlayer::ShowShapedText(const WideString& text, const TFontObject& font, const cairo_matrix_t& space,
                             const std::vector<double>& advances, bool rightToLeft) {
  if (text.empty()) return;
  cairo_set_matrix(FCr, &space);
  const double em = SelectDrawingFont(FCr, font);
  if (em == 0 || !Drawable(em, space)) return;
  // Shaped at the em on the target, as ExtTextOut shapes.
  const double targetEm = std::min(em * std::hypot(space.xy, space.yy), 4096.0);
  const int emPixels = std::max(1, static_cast<int>(std::nearbyint(targetEm)));
  const TFont shapingFont = PlatformFont(font, emPixels);
  const double scale = em / emPixels;
  const TTextLayout layout = LayOutCharacters(text, advances, rightToLeft, shapingFont, scale);
  const cairo_font_face_t* selected = cairo_get_font_face(FCr);
  for (const TFaceRun& run : layout.Runs) {
    if (run.Face != selected) {
      cairo_set_font_face(FCr, run.Face);
      selected = run.Face;
    }
    cairo_show_glyphs(FCr, run.Glyphs.data(), static_cast<int>(run.Glyphs.size()));
  }
  PaintDecorations(FCr, shapingFont, font.Underline, font.StrikeOut, 0, 0, layout.Width, scale);
}

}  // namespace emf_player

}  // namespace seitenwerk
