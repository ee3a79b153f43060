// The player's clip region: rectangles, regions and paths combined by the region modes, kept in
// target pixels. A clip is never changed once made, so saved states share it, and it is handed
// to cairo again only when it has changed. A complex clip path that is neither rectangles nor
// small is turned into the pixel boxes it covers before cairo sees it: cairo's clipping of large
// self-intersecting polygons is both slow on every draw and not robust. Unions, symmetric
// differences and cuts by shapes other than rectangles are combined pixel by pixel, which is
// exact for a clip of any number of parts and for outlines of either orientation.

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/raster/EmfPlayerContext.h"

namespace seitenwerk {

namespace emf_player {

namespace {

// Path parts beyond which a clip that is not made of rectangles is turned into pixel boxes.
constexpr std::size_t MaxClipPathParts = 2048;
// Clip elements beyond which the whole clip is turned into pixel boxes.
constexpr std::size_t MaxClipElements = 8;

// Pixels far outside any target, for complements of regions.
std::vector<cairo_path_data_t> Everything() {
  return RectanglePath(-1e6, -1e6, 1e6, 1e6);
}

// The rectangle a path is, when it is one axis-aligned rectangle.
struct TBox {
  double Left, Top, Right, Bottom;
};

std::optional<TBox> AxisAlignedBox(const std::vector<cairo_path_data_t>& path) {
  // cairo_rectangle: move, three lines, close, and the move back to the start that cairo adds.
  if (path.size() < 9 || path[0].header.type != CAIRO_PATH_MOVE_TO) return std::nullopt;
  double x[4], y[4];
  std::size_t i = 0;
  for (int k = 0; k < 4; ++k) {
    const cairo_path_data_type_t expected = k == 0 ? CAIRO_PATH_MOVE_TO : CAIRO_PATH_LINE_TO;
    if (i >= path.size() || path[i].header.type != expected || path[i].header.length != 2) return std::nullopt;
    x[k] = path[i + 1].point.x;
    y[k] = path[i + 1].point.y;
    i += 2;
  }
  if (i >= path.size() || path[i].header.type != CAIRO_PATH_CLOSE_PATH) return std::nullopt;
  i += path[i].header.length;
  if (i < path.size() && path[i].header.type == CAIRO_PATH_MOVE_TO) i += path[i].header.length;
  if (i != path.size()) return std::nullopt;
  const bool horizontalFirst = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
  const bool verticalFirst = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
  if (!horizontalFirst && !verticalFirst) return std::nullopt;
  return TBox{std::min(x[0], x[2]), std::min(y[0], y[2]), std::max(x[0], x[2]), std::max(y[0], y[2])};
}

// True when every segment runs along an axis, as the outlines of rectangles and regions do:
// cairo clips to those as boxes.
bool Rectilinear(const std::vector<cairo_path_data_t>& path) {
  double x = 0, y = 0, startX = 0, startY = 0;
  for (std::size_t i = 0; i < path.size(); i += path[i].header.length) {
    switch (path[i].header.type) {
      case CAIRO_PATH_MOVE_TO:
        x = startX = path[i + 1].point.x;
        y = startY = path[i + 1].point.y;
        break;
      case CAIRO_PATH_LINE_TO: {
        const double nx = path[i + 1].point.x, ny = path[i + 1].point.y;
        if (nx != x && ny != y) return false;
        x = nx;
        y = ny;
        break;
      }
      case CAIRO_PATH_CURVE_TO: return false;
      case CAIRO_PATH_CLOSE_PATH:
        if (startX != x && startY != y) return false;
        x = startX;
        y = startY;
        break;
    }
    if (path[i].header.length <= 0) return false;
  }
  return true;
}

}  // namespace

std::vector<cairo_path_data_t> RectanglePath(double left, double top, double right, double bottom) {
  std::vector<cairo_path_data_t> path(9);
  auto point = [&](std::size_t at, cairo_path_data_type_t type, double x, double y) {
    path[at].header.type = type;
    path[at].header.length = 2;
    path[at + 1].point.x = x;
    path[at + 1].point.y = y;
  };
  point(0, CAIRO_PATH_MOVE_TO, left, top);
  point(2, CAIRO_PATH_LINE_TO, right, top);
  point(4, CAIRO_PATH_LINE_TO, right, bottom);
  point(6, CAIRO_PATH_LINE_TO, left, bottom);
  path[8].header.type = CAIRO_PATH_CLOSE_PATH;
  path[8].header.length = 1;
  return path;
}

TClipElement TPlayer::RegionElement(const TEmfRegion& region, bool deviceUnits) const {
  TClipElement element;
  cairo_new_path(FPathCr);
  if (deviceUnits) cairo_set_matrix(FPathCr, &FDeviceToTarget);
  else if (!UseLogical(FPathCr)) return element;
  for (const TRect& rect : region.Rects) {
    const double l = rect.Left, t = rect.Top, rr = rect.Right, b = rect.Bottom;
    if (rr > l && b > t) cairo_rectangle(FPathCr, l, t, rr - l, b - t);
  }
  element.Path = CopyDevicePath(FPathCr);
  cairo_new_path(FPathCr);
  return element;
}

void TPlayer::ApplyClip(cairo_t* cr, double originX, double originY) const {
  // The clip already on the target stays, as long as nothing else clipped it since.
  const bool onTarget = cr == FCr && originX == 0 && originY == 0;
  if (!onTarget || !FClipApplied || FAppliedClip != FState.Clip) {
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, -originX, -originY);
    cairo_new_path(cr);
    cairo_rectangle(cr, std::min(FDest.Left, FDest.Right), std::min(FDest.Top, FDest.Bottom),
                    std::abs(FDest.Width()), std::abs(FDest.Height()));
    cairo_clip(cr);
    if (FState.Clip)
      for (const TClipElement& element : FState.Clip->Elements) {
        AppendPath(cr, element.Path);
        cairo_set_fill_rule(cr, element.Rule);
        cairo_clip(cr);
      }
    if (onTarget) {
      FAppliedClip = FState.Clip;
      FClipApplied = true;
    }
  }
  cairo_identity_matrix(cr);
  cairo_translate(cr, -originX, -originY);
  cairo_new_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void TPlayer::ClipChangedOnTarget() { FClipApplied = false; }

TPlayer::TPixelMask TPlayer::CoveredPixels(const std::vector<TClipElement>& elements) const {
  // The pixels of the target inside the destination that every element covers, by pixel
  // centres.
  cairo_surface_t* target = cairo_get_target(FCr);
  TPixelMask mask;
  mask.Left = std::max(0, std::min(FDest.Left, FDest.Right));
  // In the picture's coordinates; a band holds the rows from FBandTop on.
  mask.Top = std::max(FBandTop, std::min(FDest.Top, FDest.Bottom));
  mask.Width = std::max(0, std::min(cairo_image_surface_get_width(target), std::max(FDest.Left, FDest.Right)) - mask.Left);
  mask.Height = std::max(0, std::min(FBandTop + cairo_image_surface_get_height(target), std::max(FDest.Top, FDest.Bottom)) - mask.Top);
  if (mask.Width == 0 || mask.Height == 0) return mask;
  const int w = mask.Width, h = mask.Height;
  mask.Inside.assign(std::size_t(w) * h, 1);
  auto layer = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  const int stride = cairo_image_surface_get_stride(layer.get());
  for (const TClipElement& element : elements) {
    cairo_t* cr = cairo_create(layer.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -mask.Left, -mask.Top);
    AppendPath(cr, element.Path);
    cairo_set_fill_rule(cr, element.Rule);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(layer.get());
    const unsigned char* data = cairo_image_surface_get_data(layer.get());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (data[std::size_t(y) * stride + x] < 128) mask.Inside[std::size_t(y) * w + x] = 0;
  }
  return mask;
}

TClipElement TPlayer::MaskBoxes(const TPixelMask& mask) {
  // Rows of boxes, merged downwards where they repeat; they never overlap.
  TClipElement boxes;
  const int w = mask.Width, h = mask.Height;
  struct TRun { int left, right, top; };
  std::vector<TRun> open, next;
  auto close = [&](const TRun& run, int bottom) {
    const auto box = RectanglePath(mask.Left + run.left, mask.Top + run.top, mask.Left + run.right, mask.Top + bottom);
    boxes.Path.insert(boxes.Path.end(), box.begin(), box.end());
  };
  for (int y = 0; y <= h; ++y) {
    next.clear();
    std::size_t k = 0;
    for (int x = 0; y < h && x < w;) {
      if (!mask.Inside[std::size_t(y) * w + x]) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < w && mask.Inside[std::size_t(y) * w + x]) ++x;
      while (k < open.size() && open[k].left < left) close(open[k++], y);
      if (k < open.size() && open[k].left == left && open[k].right == x) next.push_back(open[k++]);
      else next.push_back({left, x, y});
    }
    for (; k < open.size(); ++k) close(open[k], y);
    std::swap(open, next);
  }
  return boxes;
}

void TPlayer::SetClip(std::vector<TClipElement> elements) {
  bool simple = true;
  for (const TClipElement& element : elements) {
    simple = simple && (element.Path.size() <= MaxClipPathParts || Rectilinear(element.Path));
  }
  if (!simple || elements.size() > MaxClipElements) elements = {MaskBoxes(CoveredPixels(elements))};
  auto clip = std::make_shared<TClip>();
  clip->Elements = std::move(elements);
  FState.Clip = std::move(clip);
}

void TPlayer::CombineClip(TClipElement element, std::uint32_t mode) {
  std::vector<TClipElement> clip;
  if (FState.Clip) clip = FState.Clip->Elements;
  switch (mode) {
    case RGN_AND: {
      // Two rectangles in a row meet in one.
      const auto added = AxisAlignedBox(element.Path);
      const auto last = clip.empty() ? std::nullopt : AxisAlignedBox(clip.back().Path);
      if (added && last && clip.back().Rule == CAIRO_FILL_RULE_WINDING) {
        const double l = std::max(added->Left, last->Left), t = std::max(added->Top, last->Top);
        clip.back().Path = RectanglePath(l, t, std::max(l, std::min(added->Right, last->Right)),
                                         std::max(t, std::min(added->Bottom, last->Bottom)));
      } else {
        clip.push_back(std::move(element));
      }
      break;
    }
    case RGN_COPY: clip.clear(); clip.push_back(std::move(element)); break;
    case RGN_DIFF: {
      // A rectangle is cut out by the even-odd rule with a frame around everything; other
      // shapes may overlap themselves, so their pixels are taken away from the clip's.
      if (AxisAlignedBox(element.Path)) {
        TClipElement outside{Everything(), CAIRO_FILL_RULE_EVEN_ODD};
        outside.Path.insert(outside.Path.end(), element.Path.begin(), element.Path.end());
        clip.push_back(std::move(outside));
      } else {
        clip = {CombinedPixels(clip, element, mode)};
      }
      break;
    }
    case RGN_OR:
    case RGN_XOR:
      // Without a clip everything is inside: the union stays everything, the symmetric
      // difference is everything but the element.
      if (clip.empty()) {
        if (mode == RGN_XOR) CombineClip(std::move(element), RGN_DIFF);
        return;
      }
      clip = {CombinedPixels(clip, element, mode)};
      break;
    default: return;
  }
  SetClip(std::move(clip));
}

TClipElement TPlayer::CombinedPixels(const std::vector<TClipElement>& clip, const TClipElement& element,
                                     std::uint32_t mode) const {
  // Pixel by pixel, so that a clip of several parts and shapes of any orientation combine
  // exactly.
  TPixelMask combined = CoveredPixels(clip);
  const TPixelMask added = CoveredPixels({element});
  for (std::size_t i = 0; i < combined.Inside.size(); ++i) {
    const bool a = combined.Inside[i] != 0, b = added.Inside[i] != 0;
    combined.Inside[i] = mode == RGN_OR ? (a || b) : mode == RGN_XOR ? (a != b) : (a && !b);
  }
  return MaskBoxes(combined);
}

void TPlayer::ClipRect(const TRect& rect, bool exclude) {
  cairo_new_path(FPathCr);
  if (!UseLogical(FPathCr)) return;
  const double l = std::min(rect.Left, rect.Right), r = std::max(rect.Left, rect.Right);
  const double t = std::min(rect.Top, rect.Bottom), b = std::max(rect.Top, rect.Bottom);
  cairo_rectangle(FPathCr, l, t, r - l, b - t);
  TClipElement element{CopyDevicePath(FPathCr), CAIRO_FILL_RULE_WINDING};
  cairo_new_path(FPathCr);
  CombineClip(std::move(element), exclude ? RGN_DIFF : RGN_AND);
}

void TPlayer::ExtSelectClipRgn(const TEmrRegion& r) {
  const std::uint32_t mode = r.Mode();
  if (r.DataSize() == 0) {
    if (mode == RGN_COPY) FState.Clip.reset();
    return;
  }
  CombineClip(RegionElement(r.Region(), true), mode);
}

void TPlayer::OffsetClip(double dx, double dy) {
  // A logical distance, without the translation parts of the mapping.
  const cairo_matrix_t m = LogicalToTarget();
  cairo_matrix_transform_distance(&m, &dx, &dy);
  ShiftClip(dx, dy);
}

void TPlayer::ShiftClip(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy) || !FState.Clip) return;
  auto moved = std::make_shared<TClip>(*FState.Clip);
  for (TClipElement& element : moved->Elements)
    for (std::size_t i = 0; i < element.Path.size(); i += element.Path[i].header.length)
      for (int k = 1; k < element.Path[i].header.length; ++k) {
        element.Path[i + k].point.x += dx;
        element.Path[i + k].point.y += dy;
      }
  FState.Clip = std::move(moved);
}

}  // namespace emf_player

}  // namespace seitenwerk
