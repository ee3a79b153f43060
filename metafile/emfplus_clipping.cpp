// EMF+ clipping and regions. The clip is kept as the area it covers on the page, in native units,
// and every change combines areas with a polygon clipper: the page's clip operator can only
// intersect, while EMF+ also unites, excludes and complements. Each change ends the clip shown
// before and shows the new area as one clip path, so that clip states never nest.

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

#include "metafile/EmfPlusPlayer.h"

namespace seitenwerk {

namespace {

namespace CL = ClipperLib;

// Native units are kept to 1/256 in the clipper's integers.
constexpr double ClipperScale = 256;
// Far beyond any page: the area of "everything" where a mode needs it as an operand, and the
// limit that keeps absurd coordinates inside the clipper's range.
constexpr double FarAway = 1e8;
// Straight pieces per Bézier segment when a curve becomes a polygon.
constexpr int BezierPieces = 16;

CL::IntPoint ToClipper(const TkvPoint& p) {
  auto scaled = [](double v) {
    if (!std::isfinite(v)) v = 0;
    return static_cast<CL::cInt>(std::llround(std::clamp(v, -FarAway, FarAway) * ClipperScale));
  };
  return {scaled(p.X), scaled(p.Y)};
}

CL::Paths ToClipper(const std::vector<TkvPoints>& polygons) {
  CL::Paths paths;
  for (const TkvPoints& polygon : polygons) {
    CL::Path path;
    for (const TkvPoint& p : polygon) path.push_back(ToClipper(p));
    if (path.size() >= 3) paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<TkvPoints> FromClipper(const CL::Paths& paths) {
  std::vector<TkvPoints> polygons;
  for (const CL::Path& path : paths) {
    TkvPoints polygon;
    for (const CL::IntPoint& p : path) polygon.push_back({p.X / ClipperScale, p.Y / ClipperScale});
    polygons.push_back(std::move(polygon));
  }
  return polygons;
}

std::vector<TkvPoints> Everything() {
  return {{{-FarAway, -FarAway}, {FarAway, -FarAway}, {FarAway, FarAway}, {-FarAway, FarAway}}};
}

}  // namespace

std::vector<TkvPoints> TEmfPlusPlayer::PathPolygons(const TEmfPlusPath& path, const TXForm& t) const {
  std::vector<TkvPoints> polygons;
  const auto& p = path.Points;
  for (const auto& [start, end] : path.Figures()) {
    TkvPoints polygon{Native(t, p[start].X, p[start].Y)};
    for (std::size_t i = start + 1; i < end; ++i) {
      if ((path.Types[i] & 0x07) == EMFPLUS_PATH_BEZIER && i + 2 < end) {
        const TEmfPlusPointF &a = p[i - 1], &b = p[i], &c = p[i + 1], &d = p[i + 2];
        for (int k = 1; k <= BezierPieces; ++k) {
          const double s = double(k) / BezierPieces, r = 1 - s;
          const double x = r * r * r * a.X + 3 * r * r * s * b.X + 3 * r * s * s * c.X + s * s * s * d.X;
          const double y = r * r * r * a.Y + 3 * r * r * s * b.Y + 3 * r * s * s * c.Y + s * s * s * d.Y;
          polygon.push_back(Native(t, x, y));
        }
        i += 2;
      } else {
        polygon.push_back(Native(t, p[i].X, p[i].Y));
      }
    }
    // Every figure of a filled or clipping path counts as closed.
    polygons.push_back(std::move(polygon));
  }
  return polygons;
}

std::vector<TkvPoints> TEmfPlusPlayer::RectPolygons(const TEmfPlusRectF& r) const {
  const TXForm t = Total();
  const double right = r.X + r.Width, bottom = r.Y + r.Height;
  return {{Native(t, r.X, r.Y), Native(t, right, r.Y), Native(t, right, bottom), Native(t, r.X, bottom)}};
}

TEmfPlusPlayer::TClipArea TEmfPlusPlayer::Combine(const TClipArea& current, const TClipArea& next,
                                                  TEmfPlusCombineMode mode) {
  using M = TEmfPlusCombineMode;
  // No area stands for everything; the modes that keep or give everything need no clipper.
  if (mode == M::cmReplace) return next;
  if (mode == M::cmIntersect && !current) return next;
  if (mode == M::cmIntersect && !next) return current;
  if (mode == M::cmUnion && (!current || !next)) return std::nullopt;
  CL::Clipper clipper;
  clipper.AddPaths(ToClipper(current ? *current : Everything()), CL::ptSubject, true);
  clipper.AddPaths(ToClipper(next ? *next : Everything()), CL::ptClip, true);
  CL::ClipType type = CL::ctIntersection;
  switch (mode) {
    case M::cmUnion: type = CL::ctUnion; break;
    case M::cmXor: type = CL::ctXor; break;
    case M::cmExclude: type = CL::ctDifference; break;
    case M::cmComplement: {
      // The new area less the current one: the same difference with the operands swapped.
      CL::Clipper swapped;
      swapped.AddPaths(ToClipper(next ? *next : Everything()), CL::ptSubject, true);
      swapped.AddPaths(ToClipper(current ? *current : Everything()), CL::ptClip, true);
      CL::Paths result;
      swapped.Execute(CL::ctDifference, result, CL::pftEvenOdd, CL::pftEvenOdd);
      return FromClipper(result);
    }
    default: break;
  }
  CL::Paths result;
  clipper.Execute(type, result, CL::pftEvenOdd, CL::pftEvenOdd);
  return FromClipper(result);
}

TEmfPlusPlayer::TClipArea TEmfPlusPlayer::RegionArea(const TEmfPlusRegionNode& node) const {
  using K = TEmfPlusRegionNode::TKind;
  switch (node.Kind) {
    case K::rkRect: return RectPolygons(node.Rect);
    case K::rkPath: return PathPolygons(node.Path, Total());
    case K::rkEmpty: return std::vector<TkvPoints>{};
    case K::rkInfinite: return std::nullopt;
    case K::rkCombine: return Combine(RegionArea(node.Children[0]), RegionArea(node.Children[1]), node.Mode);
  }
  return std::vector<TkvPoints>{};
}

void TEmfPlusPlayer::DoClip(const TEmfPlusRecord& r) {
  switch (r.Type()) {
    case EMFPLUS_RESETCLIP: ShowClip(std::nullopt); break;
    case EMFPLUS_SETCLIPRECT: {
      const TEmfPlusSetClip clip(r, 16);
      ShowClip(Combine(FClip, RectPolygons(clip.Rect()), clip.Mode()));
      break;
    }
    case EMFPLUS_SETCLIPPATH: {
      const TEmfPlusSetClip clip(r, 0);
      // A path never defined clips to nothing that can be known: the clip stays.
      if (const TEmfPlusPath* path = Object<TEmfPlusPath>(clip.ObjectId()))
        ShowClip(Combine(FClip, PathPolygons(*path, Total()), clip.Mode()));
      break;
    }
    case EMFPLUS_SETCLIPREGION: {
      const TEmfPlusSetClip clip(r, 0);
      if (const TEmfPlusRegionNode* region = Object<TEmfPlusRegionNode>(clip.ObjectId()))
        ShowClip(Combine(FClip, RegionArea(*region), clip.Mode()));
      break;
    }
    case EMFPLUS_OFFSETCLIP: {
      if (!FClip) break;
      const TEmfPlusOffsetClip offset(r);
      // The shift is in world units: on the page it is the transformed vector.
      const TXForm t = Total();
      const TkvPoint origin = Native(t, 0, 0), moved = Native(t, offset.Dx(), offset.Dy());
      const double dx = moved.X - origin.X, dy = moved.Y - origin.Y;
      if (!std::isfinite(dx) || !std::isfinite(dy)) break;
      TClipArea shifted = FClip;
      for (TkvPoints& polygon : *shifted)
        for (TkvPoint& p : polygon) p = {p.X + dx, p.Y + dy};
      ShowClip(std::move(shifted));
      break;
    }
    default: break;
  }
}

void TEmfPlusPlayer::ShowClip(TClipArea area) {
  FClip = std::move(area);
  if (FClipShown) {
    auto restore = std::make_unique<TkvClipItem>();
    restore->SetRestore(true);
    FProcessor.AppendItem(std::move(restore));
    FClipShown = false;
  }
  if (!FClip) return;
  // An empty area still clips: to a single spot, which lets nothing through.
  std::vector<TkvPoints> polygons = *FClip;
  if (polygons.empty()) polygons.push_back({{0, 0}, {0, 0}});
  constexpr std::uint32_t RgnCopy = 5;
  AppendPolygons(polygons, TkvPathOperation::poSelectClipPath, ClearPen(), ClearBrush(), RgnCopy, false);
  FClipShown = true;
}

void TEmfPlusPlayer::AppendPolygons(const std::vector<TkvPoints>& polygons, TkvPathOperation operation,
                                    const TPen& pen, const TBrush& brush, std::uint32_t mode, bool counts) {
  auto add = [&](std::unique_ptr<TkvDocumentItem> item) {
    if (counts) Append(std::move(item));
    else FProcessor.AppendItem(std::move(item));
  };
  auto bracket = [&](TkvPathOperation op) {
    auto item = std::make_unique<TkvPathItem>();
    item->SetPathOperation(op);
    if (op == operation) {
      item->SetPen(pen);
      item->SetBrush(brush);
      item->SetMode(mode);
      item->SetFillAlternate(true);
    }
    add(std::move(item));
  };
  bracket(TkvPathOperation::poBeginPath);
  for (const TkvPoints& polygon : polygons) {
    if (polygon.empty()) continue;
    auto figure = std::make_unique<TkvPolyDrawItem>();
    figure->FNoPoints = static_cast<int>(polygon.size());
    figure->SetPoints();
    for (std::size_t k = 0; k < polygon.size(); ++k) {
      figure->FPoints[k] = polygon[k];
      figure->FOperations[k] = k == 0 ? PT_MOVETO : PT_LINETO;
    }
    add(std::move(figure));
    bracket(TkvPathOperation::poCloseFigure);
  }
  bracket(TkvPathOperation::poEndPath);
  bracket(operation);
}

void TEmfPlusPlayer::Clear(const TEmfPlusClear& r) {
  // The colour covers what the clip lets through, as far as the page goes.
  const std::optional<TBrush> brush = FillBrush({true, r.Color()});
  if (!brush) return;
  const std::vector<TkvPoints> polygons = FClip ? *FClip : Everything();
  if (polygons.empty()) return;
  AppendPolygons(polygons, TkvPathOperation::poFillPath, ClearPen(), *brush, 0, true);
}

void TEmfPlusPlayer::FillRegion(const TEmfPlusFillRegion& r) {
  const TEmfPlusRegionNode* region = Object<TEmfPlusRegionNode>(r.RegionId());
  if (!region) return;
  const std::optional<TBrush> brush = FillBrush(r.Brush());
  if (!brush) return;
  // An infinite region fills as far as the page goes.
  const TClipArea area = RegionArea(*region);
  const std::vector<TkvPoints> polygons = area ? *area : Everything();
  if (polygons.empty() || FillGradient(r.Brush(), polygons)) return;
  AppendPolygons(polygons, TkvPathOperation::poFillPath, ClearPen(), *brush, 0, true);
}

}  // namespace seitenwerk
