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

constexpr std::uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_NO_RECT = 0x100,
                        ETO_PDY = 0x2000;
constexpr std::uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;

// The Windows code page of a font's character set, for 8-bit strings.
int CodePageOfCharset(std::uint8_t charset) {
  switch (charset) {
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 163: return 1258;
    case 204: return 1251;
    case 238: return 1250;
    case 222: return 874;
    case 128: return 932;
    case 134: return 936;
    case 129: return 949;
    case 136: return 950;
    default: return AnsiCodePage();
  }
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

}  // namespace

void TPlayer::ExtTextOut(const TEmfRecord& r, bool wide) {
  const TPoint reference = r.PointL(36);
  const std::uint32_t chars = r.U32(44), offString = r.U32(48), options = r.U32(52);
  // Without a rectangle the advances' offset follows the options directly.
  const bool hasRect = !(options & ETO_NO_RECT);
  const TRect box = hasRect ? r.RectL(56) : TRect{};
  const std::uint32_t offDx = r.U32(hasRect ? 72 : 56);

  WideString text;
  if (chars > 0) {
    if (wide) {
      r.Require(offString, std::size_t{chars} * 2, "string");
      for (std::uint32_t i = 0; i < chars; ++i) text.push_back(static_cast<char16_t>(r.U16(offString + 2 * std::size_t{i})));
    } else {
      const TByteView bytes = r.Sub(offString, chars);
      text = CodePageToWide(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()),
                            CodePageOfCharset(FState.Font.Charset));
    }
  }
  std::vector<double> advances;
  if (offDx != 0 && chars > 0) {
    const std::size_t step = options & ETO_PDY ? 8 : 4;
    r.Require(offDx, std::size_t{chars} * step, "character advances");
    for (std::uint32_t i = 0; i < chars; ++i) advances.push_back(r.I32(offDx + step * i));
  }
  if (!UseLogical(FPathCr)) return;
  const cairo_matrix_t toTarget = LogicalToTarget();

  const double l = std::min(box.Left, box.Right), t = std::min(box.Top, box.Bottom);
  const double w = std::abs(static_cast<double>(box.Right) - box.Left), h = std::abs(static_cast<double>(box.Bottom) - box.Top);
  if ((options & ETO_OPAQUE) && w > 0 && h > 0 && !FInPath) {
    ApplyClip(FCr);
    cairo_set_matrix(FCr, &toTarget);
    cairo_new_path(FCr);
    cairo_rectangle(FCr, l, t, w, h);
    SetColor(FCr, FState.BkColor);
    cairo_fill(FCr);
  }
  // Glyph indices belong to the writer's font, which is not the one drawn here.
  if (text.empty() || (options & ETO_GLYPH_INDEX)) return;

  const TFontObject& font = FState.Font;
  const bool updateCP = FState.TextAlign & TA_UPDATECP;
  const double originX = updateCP ? FState.CurrentX : reference.X;
  const double originY = updateCP ? FState.CurrentY : reference.Y;

  // Text stands upright even where the mapping turns y upwards; the escapement turns it
  // counter-clockwise as seen on the target.
  cairo_t* cr = FInPath ? FPathCr : FCr;
  if (!FInPath) ApplyClip(FCr);
  if ((options & ETO_CLIPPED) && w > 0 && h > 0 && !FInPath) {
    cairo_set_matrix(cr, &toTarget);
    cairo_new_path(cr);
    cairo_rectangle(cr, l, t, w, h);
    cairo_clip(cr);
  }
  cairo_matrix_t textMatrix;
  double x = originX, y = originY;
  cairo_matrix_transform_point(&toTarget, &x, &y);
  cairo_matrix_init(&textMatrix, toTarget.xx, toTarget.yx, toTarget.xy, toTarget.yy, x, y);
  if (toTarget.xx * toTarget.yy - toTarget.xy * toTarget.yx < 0) {
    textMatrix.xy = -textMatrix.xy;
    textMatrix.yy = -textMatrix.yy;
  }
  cairo_set_matrix(cr, &textMatrix);
  cairo_rotate(cr, -font.Escapement / 10.0 * std::numbers::pi / 180);
  // The face that the font system matches for the logical font, so that text is drawn in the
  // face it is measured with elsewhere.
  const TFont platformFont = PlatformFont(font);
  cairo_font_face_t* face = DrawingFace(ResolveFontFace(platformFont));
  if (face) {
    cairo_set_font_face(cr, face);
  } else {
    cairo_select_font_face(cr, font.Face.empty() ? "sans-serif" : font.Face.c_str(),
                           font.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  // A negative height is the em height, a positive one the cell height (the face's ascent and
  // descent as the font system measures them); 0 is the default size.
  double em = 12;
  if (font.Height < 0) {
    em = -static_cast<double>(font.Height);
  } else if (font.Height > 0) {
    const TTextMetric metric = GetTextMetrics(platformFont);
    if (metric.tmHeight > 0) em = font.Height * 1000.0 / metric.tmHeight;
  }
  if (!(em > 0) || !std::isfinite(em) || em > 1e6) return;
  cairo_set_font_size(cr, em);
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);

  // One glyph per character, placed at the record's advances or at the font's own.
  std::vector<cairo_glyph_t> glyphs;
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
      glyphs.push_back(found[0]);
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
  const double width = pen;
  double shiftX = 0;
  if ((FState.TextAlign & TA_CENTER) == TA_CENTER) shiftX = -width / 2;
  else if (FState.TextAlign & TA_RIGHT) shiftX = -width;
  const std::uint32_t vertical = FState.TextAlign & TA_BASELINE;
  const double shiftY = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -extents.descent : extents.ascent;
  for (cairo_glyph_t& g : glyphs) {
    g.x += shiftX;
    g.y += shiftY;
  }
  if (FInPath) {
    cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  } else {
    if (FState.BkMode == 2) {
      cairo_new_path(cr);
      cairo_rectangle(cr, shiftX, shiftY - extents.ascent, width, extents.ascent + extents.descent);
      SetColor(cr, FState.BkColor);
      cairo_fill(cr);
    }
    SetColor(cr, FState.TextColor);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    const double thickness = std::max(em / 14, 0.0);
    if (font.Underline) {
      cairo_rectangle(cr, shiftX, shiftY + em * 0.1, width, thickness);
      cairo_fill(cr);
    }
    if (font.StrikeOut) {
      cairo_rectangle(cr, shiftX, shiftY - em * 0.3, width, thickness);
      cairo_fill(cr);
    }
  }
  if (updateCP) {
    // The current position moves along the baseline by the text's advance.
    const double angle = font.Escapement / 10.0 * std::numbers::pi / 180;
    FState.CurrentX += width * std::cos(angle);
    FState.CurrentY -= width * std::sin(angle);
  }
}

}  // namespace emf_player

}  // namespace seitenwerk
