#pragma once
// Re-records an enhanced metafile into another one, mapped into a destination rectangle: its
// mapping records are replaced by ones that compose its own mapping with the placement, its
// object handles are renumbered into the writer's handle table, and device-unit clip regions are
// moved with it. The played records are bracketed by a save and a restore of the drawing state.

#include <span>

#include "platform/base/Geometry.h"
#include "platform/base/Rect.h"
#include "platform/metafile/EmfWriter.h"

namespace seitenwerk {

// Plays source (EMF bytes of a picture of sourceSize pixels at ScreenPixelsPerInch) into dest of
// writer's picture: the source's frame, sourceSize screen pixels large, covers dest. Raises EMetafileError for a source
// without a valid header, and, after the sound records have played and the state is restored,
// for a source whose record stream breaks off or has a record too short for its fields.
void PlayMetafileInto(TEmfWriter& writer, std::span<const std::uint8_t> source, const TSize& sourceSize,
                      const TRect& dest);

}  // namespace seitenwerk
