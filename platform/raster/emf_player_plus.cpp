// EMF+ records of the player: which GDI records a file with EMF+ records leaves undrawn, the
// record dispatch, the object table, world and page transforms, saved states and clipping.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/Exceptions.h"
#include "platform/metafile/EmfPlusGeometry.h"
#include "platform/raster/EmfPlayerContext.h"
#include "platform/raster/EmfPlusImages.h"

namespace seitenwerk {

namespace emf_player {

namespace {

// Cairo takes the six values as xx, yx, xy, yy, x0, y0, so eM12 lands in yx and eM21 in xy. A
// point maps to x' = eM11*x + eM21*y + eDx, and the order of the arguments must stay as it is or
// rotations turn the wrong way.
cairo_matrix_t MatrixOf(const TXForm& x) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
  return m;
}

// Complement has no counterpart among the region modes and would fall into the default, a plain
// replacement. PlusClip therefore handles it before it asks for a mode here.
std::uint32_t GdiCombineMode(TEmfPlusCombineMode mode) {
  switch (mode) {
    case TEmfPlusCombineMode::cmIntersect: return RGN_AND;
    case TEmfPlusCombineMode::cmUnion: return RGN_OR;
    case TEmfPlusCombineMode::cmXor: return RGN_XOR;
    case TEmfPlusCombineMode::cmExclude: return RGN_DIFF;
    default: return RGN_COPY;
  }
}

}  // namespace

// Plays the EMF+ records in one comment and decides, record by record, whether the GDI records
// that come next may draw. The flag left by the last record stays in force after the comment ends.
void TPlayer::PlayPlusComment(const TEmrComment& comment) {
  if (!IsEmfPlusComment(comment)) return;
  EnumerateEmfPlusRecords(comment, [&](const TEmfPlusRecord& r) {
    // Any EMF+ record ends the GDI records that the record before it let draw.
    FPlus.DrawsGdi = false;
    // Stays false when PlayPlusRecord throws, so a drawing record that breaks off counts as
    // undrawn.
    bool drew = false;
    try {
      drew = PlayPlusRecord(r);
    } catch (const EMetafileError&) {
      // A record too short for what it announces is left out; the records after it are whole.
    }
    // A drawing that could not be made here is left to the GDI records behind it. This only ever
    // sets the flag: EMFPLUS_GETDC has set it inside PlayPlusRecord, and a plain assignment would
    // undo that.
    if (FPlus.HeaderSeen && IsEmfPlusDrawingRecord(r.Type()) && !drew) FPlus.DrawsGdi = true;
  });
}

// Returns true only when something was drawn. Records that merely change state return false, which
// is harmless because the caller weighs the result for drawing records only.
bool TPlayer::PlayPlusRecord(const TEmfPlusRecord& r) {
  const std::uint16_t type = r.Type();
  if (type == EMFPLUS_HEADER) {
    const TEmfPlusHeader header(r);
    FPlus.HeaderSeen = true;
    FPlus.VideoDisplay = header.IsVideoDisplay();
    // A resolution of zero (or an absurd one) would make every fixed unit vanish or explode.
    if (header.DpiX() > 0 && header.DpiX() <= 100000) FPlus.DpiX = header.DpiX();
    // Each axis is checked by itself, so a bad vertical resolution keeps its previous value while
    // a good horizontal one is taken over.
    if (header.DpiY() > 0 && header.DpiY() <= 100000) FPlus.DpiY = header.DpiY();
    return false;
  }
  // Records before the header belong to no EMF+ picture.
  if (!FPlus.HeaderSeen) return false;
  // The parts of a split object must follow one another directly. Another kind of record between
  // them drops the bytes gathered so far, so that a later part cannot be joined to a stale
  // beginning.
  if (type != EMFPLUS_OBJECT) FPlus.Partial.clear();
  switch (type) {
    case EMFPLUS_GETDC: FPlus.DrawsGdi = true; return false;
    case EMFPLUS_OBJECT: PlusObject(TEmfPlusObjectRecord(r)); return false;
    case EMFPLUS_FILLRECTS:
    case EMFPLUS_DRAWRECTS: {
      const TEmfPlusRects rects(r);
      TEmfPlusPath path;
      // All rectangles go into one path and are painted by a single call. Points and types must
      // grow in step: three rectangles give twelve of each, and every rectangle is a closed figure
      // of its own.
      for (std::uint32_t i = 0; i < rects.Count(); ++i) {
        const TEmfPlusRectF b = rects.Rect(i);
        path.Points.insert(path.Points.end(), {{b.X, b.Y}, {b.X + b.Width, b.Y}, {b.X + b.Width, b.Y + b.Height},
                                               {b.X, b.Y + b.Height}});
        path.Types.insert(path.Types.end(), {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE,
                                             EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE});
      }
      return type == EMFPLUS_FILLRECTS ? FillPlusPath(path, rects.Brush()) : StrokePlusPath(path, rects.PenId());
    }
    case EMFPLUS_FILLPOLYGON:
    case EMFPLUS_DRAWLINES: {
      const TEmfPlusPolygon polygon(r);
      TEmfPlusPath path;
      path.Points = polygon.Points();
      path.Types.assign(path.Points.size(), EMFPLUS_PATH_LINE);
      // This check has to come before front() and back(), which are undefined on an empty vector.
      if (path.Points.empty()) return false;
      path.Types.front() = EMFPLUS_PATH_START;
      // Five points of a polygon become start, line, line, line and line with the close flag. An
      // open line keeps its last type without the flag.
      if (type == EMFPLUS_FILLPOLYGON || polygon.IsClosedLine()) path.Types.back() |= EMFPLUS_PATH_CLOSE;
      // A fill needs three points to enclose an area and a line needs two. With fewer, the
      // painting call is skipped and the result is false, which lets the following GDI records
      // draw instead.
      return type == EMFPLUS_FILLPOLYGON ? path.Points.size() >= 3 && FillPlusPath(path, polygon.Brush())
                                         : path.Points.size() >= 2 && StrokePlusPath(path, polygon.PenId());
    }
    case EMFPLUS_FILLELLIPSE:
    case EMFPLUS_DRAWELLIPSE: {
      const TEmfPlusEllipse ellipse(r);
      const TEmfPlusRectF b = ellipse.Rect();
      const TEmfPlusPath path = EmfPlusEllipsePath(b);
      return type == EMFPLUS_FILLELLIPSE ? FillPlusPath(path, ellipse.Brush()) : StrokePlusPath(path, ellipse.PenId());
    }
    case EMFPLUS_FILLPATH:
    case EMFPLUS_DRAWPATH: {
      const TEmfPlusPathRecord record(r);
      const TEmfPlusPath* path = PlusObjectAt<TEmfPlusPath>(record.PathId());
      // Without a path there is nothing to paint, and returning false hands the drawing to the GDI
      // records.
      if (!path) return false;
      return type == EMFPLUS_FILLPATH ? FillPlusPath(*path, record.Brush()) : StrokePlusPath(*path, record.PenId());
    }
    case EMFPLUS_DRAWIMAGE:
    case EMFPLUS_DRAWIMAGEPOINTS: return PlusDrawImage(TEmfPlusDrawImage(r));
    case EMFPLUS_DRAWSTRING: return PlusDrawString(TEmfPlusDrawString(r));
    case EMFPLUS_DRAWDRIVERSTRING: return PlusDrawDriverString(TEmfPlusDrawDriverString(r));
    case EMFPLUS_SETWORLDTRANSFORM:
    case EMFPLUS_RESETWORLDTRANSFORM:
    case EMFPLUS_MULTIPLYWORLDTRANSFORM:
    case EMFPLUS_TRANSLATEWORLDTRANSFORM:
    case EMFPLUS_SCALEWORLDTRANSFORM:
    case EMFPLUS_ROTATEWORLDTRANSFORM: PlusTransform(r); return false;
    case EMFPLUS_SETPAGETRANSFORM: {
      const TEmfPlusPageTransform page(r);
      // A scale of zero would collapse the page matrix in PlusToTarget. Unit and scale are taken
      // together or not at all, so a rejected record leaves the previous pair intact.
      if (std::isfinite(page.Scale()) && page.Scale() != 0) {
        FPlus.State.PageUnit = page.Unit();
        FPlus.State.PageScale = page.Scale();
      }
      return false;
    }
    // Containers are kept as saved states: their own transform starts from the one outside.
    case EMFPLUS_SAVE:
    case EMFPLUS_BEGINCONTAINERNOPARAMS: PlusSave(TEmfPlusStackIndex(r).Index()); return false;
    case EMFPLUS_BEGINCONTAINER: PlusSave(TEmfPlusBeginContainer(r).Index()); return false;
    case EMFPLUS_RESTORE:
    case EMFPLUS_ENDCONTAINER: PlusRestore(TEmfPlusStackIndex(r).Index()); return false;
    case EMFPLUS_RESETCLIP: FState.Clip.reset(); return false;
    case EMFPLUS_SETCLIPRECT: {
      const TEmfPlusSetClip clip(r, 16);
      const TEmfPlusRectF b = clip.Rect();
      TEmfPlusPath box;
      box.Points = {{b.X, b.Y}, {b.X + b.Width, b.Y}, {b.X + b.Width, b.Y + b.Height}, {b.X, b.Y + b.Height}};
      box.Types = {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE};
      // The context's current path serves as scratch space here. It is emptied first, since points
      // left from an earlier path would otherwise become part of the clip.
      cairo_new_path(FCr);
      AddPlusPath(box);
      PlusClip({CopyDevicePath(FCr), CAIRO_FILL_RULE_WINDING}, clip.Mode());
      return false;
    }
    case EMFPLUS_SETCLIPPATH: {
      const TEmfPlusSetClip clip(r, 0);
      const TEmfPlusPath* path = PlusObjectAt<TEmfPlusPath>(clip.ObjectId());
      if (!path) return false;
      cairo_new_path(FCr);
      AddPlusPath(*path);
      // With the even-odd rule a figure nested inside another cuts a hole: a pixel within both is
      // enclosed twice and stays outside the clip.
      PlusClip({CopyDevicePath(FCr), CAIRO_FILL_RULE_EVEN_ODD}, clip.Mode());
      return false;
    }
    case EMFPLUS_OFFSETCLIP: {
      // The offset is in world units; the clip is kept in target pixels.
      const TEmfPlusOffsetClip clip(r);
      double dx = clip.Dx(), dy = clip.Dy();
      const cairo_matrix_t m = PlusToTarget();
      // Only the linear part of the matrix applies to a distance. With a scale of 2 and an origin
      // at 100, an offset of 10 becomes 20, not 120.
      cairo_matrix_transform_distance(&m, &dx, &dy);
      ShiftClip(dx, dy);
      return false;
    }
    case EMFPLUS_SETCLIPREGION: PlusClipRegion(TEmfPlusSetClip(r, 0)); return false;
    default: return false;  // records without effect on a raster picture
  }
}

// ---- Objects.

void TPlayer::PlusObject(const TEmfPlusObjectRecord& r) {
  const TEmfPlusObjectType type = r.ObjectType();
  const std::uint8_t id = r.ObjectId();
  std::vector<std::uint8_t>& partial = FPlus.Partial;
  // An object that arrives whole is stored at once, and whatever had been gathered for an
  // unfinished one is given up.
  if (!r.IsContinued()) {
    partial.clear();
    StorePlusObject(id, type, r.Part());
    return;
  }
  // Parts of one object follow each other; a part of another object drops what was gathered.
  const std::uint16_t key = static_cast<std::uint16_t>(r.Flags() & 0x7FFF);
  // The first part finds the buffer empty and sets the key and total that later parts must match.
  // On a mismatch the current part is not lost: it starts a new gathering under its own key.
  if (partial.empty() || key != FPlus.PartialKey || r.TotalSize() != FPlus.PartialTotal) {
    partial.clear();
    FPlus.PartialKey = key;
    FPlus.PartialTotal = r.TotalSize();
  }
  // Gathered as the parts arrive: a total that lies cannot make the buffer larger than the file.
  const TByteView part = r.Part();
  partial.insert(partial.end(), part.Data(), part.Data() + part.Size());
  if (partial.size() >= FPlus.PartialTotal) {
    // The buffer is emptied before the object is stored, so nothing stays behind even if decoding
    // throws. The clear() is needed because a moved-from vector has no guaranteed content.
    std::vector<std::uint8_t> whole = std::move(partial);
    partial.clear();
    // The size is at least the total here, so this can only cut. Two parts of 60 bytes with a
    // total of 100 gather 120, of which the last 20 are dropped.
    whole.resize(FPlus.PartialTotal);
    StorePlusObject(id, type, TByteView(whole.data(), whole.size()));
  }
}

void TPlayer::StorePlusObject(std::uint8_t id, TEmfPlusObjectType type, TByteView bytes) {
  if (id >= FPlus.Objects.size()) return;
  TPlusObject& slot = FPlus.Objects[id];
  // A new object replaces the one before it at its id, also when it cannot be read.
  slot = std::monostate{};
  switch (type) {
    case TEmfPlusObjectType::otBrush: slot = DecodeEmfPlusBrush(bytes); break;
    case TEmfPlusObjectType::otPen: slot = DecodeEmfPlusPen(bytes); break;
    case TEmfPlusObjectType::otPath: slot = DecodeEmfPlusPath(bytes); break;
    case TEmfPlusObjectType::otFont: slot = DecodeEmfPlusFont(bytes); break;
    case TEmfPlusObjectType::otStringFormat: slot = DecodeEmfPlusStringFormat(bytes); break;
    // A region is kept as its raw bytes and decoded by PlusClipRegion each time it is used.
    case TEmfPlusObjectType::otRegion: slot = TPlusRegion{{bytes.Data(), bytes.Data() + bytes.Size()}}; break;
    case TEmfPlusObjectType::otImage:
      // When no surface results, the slot keeps the empty state set above.
      if (TPlusImage image = SurfaceFromBitmap(DecodeEmfPlusBitmap(bytes), true)) slot = std::move(image);
      break;
    default: break;
  }
}

// ---- Transforms and saved states.

double TPlayer::PlusUnitPixels(std::uint32_t unit, bool vertical) const {
  // The factor is target-independent pixels per unit on one axis. At 96 dpi a point is 96 / 72 =
  // 1.33 pixels and a millimetre 96 / 25.4 = 3.78; a display unit at 300 dpi is 3 pixels unless
  // the header names a video display.
  const double dpi = vertical ? FPlus.DpiY : FPlus.DpiX;
  switch (unit) {
    case EMFPLUS_UNIT_DISPLAY: return FPlus.VideoDisplay ? 1.0 : dpi / 100.0;
    case EMFPLUS_UNIT_POINT: return dpi / 72.0;
    case EMFPLUS_UNIT_INCH: return dpi;
    case EMFPLUS_UNIT_DOCUMENT: return dpi / 300.0;
    case EMFPLUS_UNIT_MILLIMETER: return dpi / 25.4;
    default: return 1.0;  // pixels, and world units where a fixed unit is expected
  }
}

// Maps world units to target pixels: world transform first, then page, then device to target.
// cairo_matrix_multiply applies its first operand first, so the order matters: a world shift of 10
// under a page scale of 2 moves the origin to 20, while the reverse order would give 10.
cairo_matrix_t TPlayer::PlusToTarget() const {
  const TPlusState& s = FPlus.State;
  cairo_matrix_t page, worldPage, result;
  cairo_matrix_init_scale(&page, PlusUnitPixels(s.PageUnit, false) * s.PageScale,
                          PlusUnitPixels(s.PageUnit, true) * s.PageScale);
  cairo_matrix_multiply(&worldPage, &s.World, &page);
  cairo_matrix_multiply(&result, &worldPage, &FDeviceToTarget);
  return result;
}

// With a current scale of 2 and a new shift of 5, x = 1 becomes 1 * 2 + 5 = 7 when appended and (1
// + 5) * 2 = 12 otherwise.
void TPlayer::PlusMultiply(const cairo_matrix_t& m, bool appends) {
  cairo_matrix_t& world = FPlus.State.World;
  cairo_matrix_t product;
  // Appended, the new transform applies after the current one; otherwise before it.
  if (appends) cairo_matrix_multiply(&product, &world, &m);
  else cairo_matrix_multiply(&product, &m, &world);
  // A product with an infinite or undefined value, as repeated scaling can produce, is discarded
  // and the current transform stays.
  const double values[] = {product.xx, product.yx, product.xy, product.yy, product.x0, product.y0};
  if (std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })) world = product;
}

// Setting and resetting write the world transform directly and return. The other records only
// build a matrix and its order, and share the multiplication at the end.
void TPlayer::PlusTransform(const TEmfPlusRecord& r) {
  cairo_matrix_t m;
  bool appends = false;
  switch (r.Type()) {
    case EMFPLUS_SETWORLDTRANSFORM: {
      const TXForm world = TEmfPlusTransform(r, 24).Matrix();
      // This path bypasses PlusMultiply, so it needs its own test for finite values.
      if (world.IsFinite()) FPlus.State.World = MatrixOf(world);
      return;
    }
    case EMFPLUS_RESETWORLDTRANSFORM: cairo_matrix_init_identity(&FPlus.State.World); return;
    case EMFPLUS_MULTIPLYWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 24);
      m = MatrixOf(t.Matrix());
      appends = t.Appends();
      break;
    }
    case EMFPLUS_TRANSLATEWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 8);
      cairo_matrix_init_translate(&m, t.Value(0), t.Value(1));
      appends = t.Appends();
      break;
    }
    case EMFPLUS_SCALEWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 8);
      cairo_matrix_init_scale(&m, t.Value(0), t.Value(1));
      appends = t.Appends();
      break;
    }
    case EMFPLUS_ROTATEWORLDTRANSFORM: {
      const TEmfPlusTransform t(r, 4);
      // The record gives degrees and cairo expects radians: 90 becomes pi / 2.
      cairo_matrix_init_rotate(&m, t.Value(0) * std::numbers::pi / 180);
      appends = t.Appends();
      break;
    }
    default: return;
  }
  PlusMultiply(m, appends);
}

void TPlayer::PlusSave(std::uint32_t index) {
  // As deep as a device context's saved states may go; beyond it a save is ignored.
  if (FPlus.Saved.size() >= MaxSavedDeviceStates) return;
  TPlusState saved = FPlus.State;
  // The live clip is the one in FState, not the one in FPlus.State, so it has to be copied into
  // the saved state explicitly.
  saved.Clip = FState.Clip;
  FPlus.Saved.emplace_back(index, std::move(saved));
}

void TPlayer::PlusRestore(std::uint32_t index) {
  // Restoring a state drops every state saved after it; an index never saved changes nothing.
  auto& saved = FPlus.Saved;
  // The search runs from the newest entry back, so if an index was saved twice the later save is
  // the one restored.
  const auto it = std::find_if(saved.rbegin(), saved.rend(), [&](const auto& s) { return s.first == index; });
  if (it == saved.rend()) return;
  FPlus.State = it->second;
  // Puts the clip back where the drawing code reads it, the counterpart of the copy made in
  // PlusSave.
  FState.Clip = FPlus.State.Clip;
  // it.base() points one past the found entry, so std::prev leads back to it and the entry itself
  // is erased too. With 1, 2 and 3 saved, restoring 2 leaves only 1. The state must be copied out
  // before this line.
  saved.erase(std::prev(it.base()), saved.end());
}

// ---- Clipping.

void TPlayer::PlusClip(TClipElement element, TEmfPlusCombineMode mode) {
  if (mode != TEmfPlusCombineMode::cmComplement) {
    CombineClip(std::move(element), GdiCombineMode(mode));
    return;
  }
  // The shape without the clip: the pixels of the one that the other leaves.
  TPixelMask shape = CoveredPixels({element});
  // Complement keeps the part of the shape outside the clip: a clip over columns 0 to 9 and a
  // shape over 5 to 14 leave 10 to 14.
  if (FState.Clip) {
    const TPixelMask clip = CoveredPixels(FState.Clip->Elements);
    for (std::size_t i = 0; i < shape.Inside.size() && i < clip.Inside.size(); ++i)
      if (clip.Inside[i]) shape.Inside[i] = 0;
  } else {
    // No clip means the whole plane, and no pixel of the shape lies outside that, so the result is
    // empty.
    std::fill(shape.Inside.begin(), shape.Inside.end(), 0);
  }
  SetClip({MaskBoxes(shape)});
}

void TPlayer::PlusClipRegion(const TEmfPlusSetClip& r) {
  const TPlusRegion* region = PlusObjectAt<TPlusRegion>(r.ObjectId());
  if (!region) return;
  const TEmfPlusRegionNode root = DecodeEmfPlusRegion(TByteView(region->Bytes.data(), region->Bytes.size()));
  if (root.Kind == TEmfPlusRegionNode::TKind::rkInfinite) {
    // The whole plane: replacing with it leaves no clip, intersecting with it changes nothing.
    if (r.Mode() == TEmfPlusCombineMode::cmReplace || r.Mode() == TEmfPlusCombineMode::cmUnion) FState.Clip.reset();
    // The modes left over are xor, exclude and complement. They need an actual shape to work with,
    // so a very large box stands in for the plane.
    if (r.Mode() != TEmfPlusCombineMode::cmIntersect && r.Mode() != TEmfPlusCombineMode::cmReplace &&
        r.Mode() != TEmfPlusCombineMode::cmUnion)
      PlusClip({RectanglePath(-1e7, -1e7, 1e7, 1e7), CAIRO_FILL_RULE_WINDING}, r.Mode());
    return;
  }
  // Any other region is worked out in pixels first, however deeply nested, so that PlusClip
  // receives it as a single shape.
  PlusClip(MaskBoxes(PlusRegionPixels(root)), r.Mode());
}

// Evaluates a region tree from the leaves up. Each leaf becomes a mask of pixels, and each
// combining node merges the masks of its two children.
TPlayer::TPixelMask TPlayer::PlusRegionPixels(const TEmfPlusRegionNode& node) {
  using TKind = TEmfPlusRegionNode::TKind;
  // All leaves share the context's current path, so each one has to start by emptying it.
  auto shapePixels = [&](const TEmfPlusPath& path) {
    cairo_new_path(FCr);
    AddPlusPath(path);
    return CoveredPixels({{CopyDevicePath(FCr), CAIRO_FILL_RULE_EVEN_ODD}});
  };
  switch (node.Kind) {
    case TKind::rkRect: {
      const TEmfPlusRectF& b = node.Rect;
      TEmfPlusPath box;
      box.Points = {{b.X, b.Y}, {b.X + b.Width, b.Y}, {b.X + b.Width, b.Y + b.Height}, {b.X, b.Y + b.Height}};
      box.Types = {EMFPLUS_PATH_START, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE, EMFPLUS_PATH_LINE | EMFPLUS_PATH_CLOSE};
      return shapePixels(box);
    }
    case TKind::rkPath: return shapePixels(node.Path);
    case TKind::rkEmpty:
    case TKind::rkInfinite: {
      // Called only to get a mask of the right size; every pixel is overwritten by the next line.
      TPixelMask mask = CoveredPixels({});
      std::fill(mask.Inside.begin(), mask.Inside.end(), node.Kind == TKind::rkInfinite ? 1 : 0);
      return mask;
    }
    case TKind::rkCombine: break;
  }
  // Two nodes combined: and, or, xor, the left without the right, the right without the left.
  TPixelMask left = PlusRegionPixels(node.Children.at(0));
  const TPixelMask right = PlusRegionPixels(node.Children.at(1));
  using M = TEmfPlusCombineMode;
  for (std::size_t i = 0; i < left.Inside.size() && i < right.Inside.size(); ++i) {
    // Both values are read before the switch because the result is written over the left mask. For
    // a pixel in the left node only, union, xor and exclude give 1, while intersect, complement
    // and replace give 0.
    const bool a = left.Inside[i], b = right.Inside[i];
    switch (node.Mode) {
      case M::cmIntersect: left.Inside[i] = a && b; break;
      case M::cmUnion: left.Inside[i] = a || b; break;
      case M::cmXor: left.Inside[i] = a != b; break;
      case M::cmExclude: left.Inside[i] = a && !b; break;
      case M::cmComplement: left.Inside[i] = b && !a; break;
      case M::cmReplace: left.Inside[i] = b; break;
    }
  }
  return left;
}

}  // namespace emf_player

}  // namespace seitenwerk
