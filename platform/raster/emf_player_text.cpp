// Text records of the player: the logical font (face matched by fontconfig through cairo, height,
// weight, italics, escapement), the reference point with the alignment flags, the character
// advances of the record, the opaque and clipping rectangles, and text inside path brackets.

#include <cairo-ft.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "platform/base/Unicode.h"
#include "platform/raster/EmfPlayerContext.h"
#include "platform/text/FontSystem.h"

namespace seitenwerk {

namespace emf_player {

namespace {

// The Windows code page of a font's character set, for 8-bit strings: the ANSI code page where
// the set names none.
int StringCodePage(std::uint8_t charset) {
  const int codePage = CodePageOfCharset(charset);
  return codePage != 0 ? codePage : AnsiCodePage();
}

// The platform's font for a logical font, at an em height of 1000 pixels.
TFont PlatformFont(const TFontObject& logical) {
  TFont font;
  font.SetName(Utf8ToWide(logical.Face));
  font.SetHeight(-1000);
  TFontStyles style;
  if (logical.Weight >= 600) style.Include(TFontStyle::fsBold);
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

// Where a matrix mirrors, text is turned upright again, so that it never reads mirrored.
cairo_matrix_t UprightTextMatrix(const cairo_matrix_t& toTarget, double originX, double originY) {
  double x = originX, y = originY;
  cairo_matrix_transform_point(&toTarget, &x, &y);
  cairo_matrix_t m;
  cairo_matrix_init(&m, toTarget.xx, toTarget.yx, toTarget.xy, toTarget.yy, x, y);
  if (toTarget.xx * toTarget.yy - toTarget.xy * toTarget.yx < 0) {
    m.xy = -m.xy;
    m.yy = -m.yy;
  }
  return m;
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
                           font.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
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

// One glyph per character, placed at the record's advances or at the font's own.
struct TGlyphRun {
  std::vector<cairo_glyph_t> Glyphs;
  double Width = 0;  // the pen's advance over the whole text
};

TGlyphRun LayOutGlyphs(cairo_scaled_font_t* scaled, const WideString& text, const std::vector<double>& advances) {
  TGlyphRun run;
  double pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t units = 1;
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) units = 2;
    const std::string utf8 = WideToUtf8(text.substr(i, units));
    cairo_glyph_t* found = nullptr;
    int count = 0;
    double advance = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, pen, 0, utf8.data(), static_cast<int>(utf8.size()), &found, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS && count > 0) {
      cairo_text_extents_t glyphExtents;
      cairo_scaled_font_glyph_extents(scaled, found, 1, &glyphExtents);
      run.Glyphs.push_back(found[0]);
      advance = glyphExtents.x_advance;
    }
    cairo_glyph_free(found);
    if (!advances.empty()) {
      advance = advances[i];
      if (units == 2) advance += advances[i + 1];
    }
    pen += advance;
    i += units - 1;
  }
  run.Width = pen;
  return run;
}

// The shift of the glyphs from the reference point that the alignment flags ask for.
struct TTextShift {
  double X = 0, Y = 0;
};

TTextShift AlignmentShift(std::uint32_t align, double width, const cairo_font_extents_t& extents) {
  TTextShift shift;
  if ((align & TA_CENTER) == TA_CENTER) shift.X = -width / 2;
  else if (align & TA_RIGHT) shift.X = -width;
  const std::uint32_t vertical = align & TA_BASELINE;
  shift.Y = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -extents.descent : extents.ascent;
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
  const WideString text = RecordText(r);
  // The x advances only; with ETO_PDY every character has an x and a y advance.
  std::vector<double> advances;
  const std::vector<std::int32_t> dx = r.Dx();
  const std::size_t step = options & ETO_PDY ? 2 : 1;
  for (std::size_t i = 0; i < dx.size(); i += step) advances.push_back(dx[i]);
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
  // Glyph indices belong to the writer's font, which is not the one drawn here.
  if (text.empty() || (options & ETO_GLYPH_INDEX)) return;

  cairo_t* cr = FInPath ? FPathCr : FCr;
  if (!FInPath) ApplyClip(FCr);
  if ((options & ETO_CLIPPED) && !box.Empty() && !FInPath) {
    cairo_set_matrix(cr, &toTarget);
    cairo_new_path(cr);
    cairo_rectangle(cr, box.Left, box.Top, box.Width, box.Height);
    cairo_clip(cr);
    ClipChangedOnTarget();
  }
  // Text stands upright even where the mapping turns y upwards; the escapement turns it
  // counter-clockwise as seen on the target.
  const TFontObject& font = FState.Font;
  const bool updateCP = FState.TextAlign & TA_UPDATECP;
  const cairo_matrix_t textMatrix = UprightTextMatrix(toTarget, updateCP ? FState.CurrentX : reference.X,
                                                      updateCP ? FState.CurrentY : reference.Y);
  cairo_set_matrix(cr, &textMatrix);
  cairo_rotate(cr, -font.Escapement / 10.0 * std::numbers::pi / 180);
  const double em = SelectDrawingFont(cr, font);
  if (em == 0 || !Drawable(em, textMatrix)) return;
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  TGlyphRun run = LayOutGlyphs(cairo_get_scaled_font(cr), text, advances);
  const TTextShift shift = AlignmentShift(FState.TextAlign, run.Width, extents);
  for (cairo_glyph_t& g : run.Glyphs) {
    g.x += shift.X;
    g.y += shift.Y;
  }
  if (FInPath) cairo_glyph_path(cr, run.Glyphs.data(), static_cast<int>(run.Glyphs.size()));
  else PaintGlyphs(cr, run.Glyphs, shift.X, shift.Y, run.Width, em, extents);
  if (updateCP) {
    // The current position moves along the baseline by the text's advance.
    const double angle = font.Escapement / 10.0 * std::numbers::pi / 180;
    FState.CurrentX += run.Width * std::cos(angle);
    FState.CurrentY -= run.Width * std::sin(angle);
  }
}

void TPlayer::PaintGlyphs(cairo_t* cr, const std::vector<cairo_glyph_t>& glyphs, double x, double y, double width,
                          double em, const cairo_font_extents_t& extents) {
  if (FState.BkMode == OPAQUE) {
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y - extents.ascent, width, extents.ascent + extents.descent);
    SetColor(cr, FState.BkColor);
    cairo_fill(cr);
  }
  SetColor(cr, FState.TextColor);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  const double thickness = std::max(em / 14, 0.0);
  if (FState.Font.Underline) {
    cairo_rectangle(cr, x, y + em * 0.1, width, thickness);
    cairo_fill(cr);
  }
  if (FState.Font.StrikeOut) {
    cairo_rectangle(cr, x, y - em * 0.3, width, thickness);
    cairo_fill(cr);
  }
}

}  // namespace emf_player

}  // namespace seitenwerk
