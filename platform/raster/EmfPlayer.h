#pragma once
// Draws an enhanced metafile into a bitmap with the semantics of a Windows device context: map
// modes, world transform, saved states, the object table, paths, clipping, bitmaps and text.
// Drawing is done with cairo on a 32-bit image surface and copied into the bitmap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/base/Rect.h"
#include "platform/imaging/Bitmap.h"

namespace seitenwerk {

// What a playback ended with. Records that could not be read are skipped; the first fault is
// described in Error.
struct TEmfPlayback {
  std::size_t Records = 0;  // records seen, the header included
  std::size_t SkippedRecords = 0;
  std::string Error;        // empty when every record was sound
  bool Sound() const { return Error.empty(); }
};

// Largest raster the player draws into, in pixels per side and in total; larger requests raise
// EInvalidGraphicOperation instead of exhausting memory.
constexpr int MaxPlayerSide = 32767;
constexpr long long MaxPlayerPixels = 64LL << 20;

struct TEmfPlayOptions {
  // Off, edges are whole pixels as a device draws them, so that a colour key stays exact.
  bool Antialias = true;
  // The target is a band of a taller picture: its row 0 is row BandTop of the picture, in whose
  // coordinates dest is given. A band gets exactly the pixels of those rows of the whole.
  int BandTop = 0;
};

// Plays the enhanced metafile (its file bytes) so that its frame fills dest of target; drawing is clipped to dest and to the
// target. The target keeps its pixel format; what lies outside the drawing keeps its pixels.
TEmfPlayback PlayEnhancedMetafile(std::span<const std::uint8_t> emf, TBitmap& target, const TRect& dest,
                                  const TEmfPlayOptions& options = {});

// The metafile drawn over the whole of a new white 24-bit bitmap of the given size.
std::unique_ptr<TBitmap> RenderMetafileToBitmap(std::span<const std::uint8_t> emf, int width, int height);

}  // namespace seitenwerk
