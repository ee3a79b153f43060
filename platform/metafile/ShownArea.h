#pragma once
// The part of its reference device that an enhanced metafile shows. That is its frame, except
// for pictures whose writer gave a frame of the drawing's size at the origin while drawing the
// picture above or beside it: when the records' bounds have the frame's size within a few percent
// but lie mostly outside it, the picture is what the records drew, fitted into the frame's size.

#include "platform/base/Rect.h"

namespace seitenwerk {

struct TDeviceArea {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
};

// frame: the header's frame in reference-device pixels; bounds: the header's bounds (inclusive).
TDeviceArea ShownArea(const TDeviceArea& frame, const TRect& bounds);

}  // namespace seitenwerk
