// Reads arbitrary bytes as an enhanced metafile: the header, every record through the views a
// handler would use, and a replay of the sound part into a metafile canvas.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/EmfReader.h"
#include "platform/EmfWriter.h"
#include "platform/Exceptions.h"
#include "platform/Metafile.h"
#include "platform/MetafilePlayback.h"

namespace {

void ReadFields(const TEmfRecord& r) {
  switch (r.Type()) {
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16:
      (void)TEmrPoly(r).Points(); break;
    case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON16: case EMR_POLYPOLYLINE16:
      (void)TEmrPolyPoly(r).Figures(); break;
    case EMR_POLYDRAW: case EMR_POLYDRAW16: {
      const TEmrPolyDraw v(r);
      for (std::uint32_t i = 0; i < v.Count(); ++i) (void)v.Point(i), (void)v.PointType(i);
      break;
    }
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: {
      const TEmrExtTextOut v(r);
      if (v.Wide()) (void)v.WideText(); else (void)v.AnsiText();
      (void)v.Dx(), (void)v.ClipRect();
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: (void)TEmrCreateFont(r).FaceName(); break;
    case EMR_EXTCREATEPEN: (void)TEmrExtCreatePen(r).Dib(), (void)TEmrExtCreatePen(r).StyleEntries(); break;
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: (void)TEmrCreateDibBrush(r).Dib(); break;
    case EMR_BITBLT: case EMR_STRETCHBLT: (void)TEmrBitBlt(r).Dib(), (void)TEmrBitBlt(r).SrcSize(); break;
    case EMR_MASKBLT: (void)TEmrMaskBlt(r).Dib(), (void)TEmrMaskBlt(r).MaskDib(); break;
    case EMR_SETDIBITSTODEVICE: (void)TEmrSetDIBitsToDevice(r).Dib(); break;
    case EMR_STRETCHDIBITS: (void)TEmrStretchDIBits(r).Dib(); break;
    case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN: case EMR_EXTSELECTCLIPRGN:
      (void)TEmrRegion(r).Region(); break;
    case EMR_GDICOMMENT: (void)TEmrComment(r).Data(); break;
    case EMR_CREATEPALETTE: {
      const TEmrCreatePalette v(r);
      for (std::uint32_t i = 0; i < v.EntryCount(); ++i) (void)v.Entry(i);
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const TEmfReader reader(bytes);
    reader.Enumerate([](const TEmfRecord& r) {
      try {
        ReadFields(r);
      } catch (const EMetafileError&) {
      }
    });
    TEmfWriter writer;
    PlayMetafileInto(writer, bytes, {100, 100}, Rect(0, 0, 100, 100));
    const std::vector<std::uint8_t> replayed = writer.Finish(Rect(0, 0, 2645, 2645));
    // What the writer produced is always sound.
    if (!TEmfReader(replayed).Enumerate([](const TEmfRecord&) {}).Complete()) __builtin_trap();
  } catch (const EMetafileError&) {
  }
  return 0;
}
