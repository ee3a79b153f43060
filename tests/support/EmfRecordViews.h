/*
 * Chooses the view class that fits a record's type, reads values through it and throws them away,
 * since only the reading matters. A view that refuses its record raises EMetafileError, which
 * becomes the result false; other exceptions go on to the caller. Record types without a case
 * count as readable.
 */
#pragma once
// Reading every field of an EMF record through the view its handler would use. Shared by the
// reader's tests and its fuzz target (header-only: the fuzz targets link no test support).

#include <cstdint>

#include "platform/base/Exceptions.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

namespace testing_support {

// Reads every field of a record through the view a handler of its type would use, the way the
// metafile processor does; returns false when a view refused a field.
inline bool ReadThroughViews(const TEmfRecord& r) {
  // Creating a view and reading from it both happen inside the try, so a refusal at either point
  // gives false.
  try {
    switch (r.Type()) {
      // The 16-bit and the 32-bit forms of a record share one view, here and in the cases below.
      case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
      case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
      case EMR_POLYLINETO16: (void)TEmrPoly(r).Points(); break;
      case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
        (void)TEmrPolyPoly(r).Figures(); break;
      case EMR_POLYDRAW: case EMR_POLYDRAW16: {
        // The braces give the view a scope of its own; without them a jump to a later case would
        // cross its initialization, which C++ does not allow.
        const TEmrPolyDraw v(r);
        for (std::uint32_t i = 0; i < v.Count(); ++i) (void)v.Point(i), (void)v.PointType(i);
        break;
      }
      case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: {
        const TEmrExtTextOut v(r);
        // The text is read in the one form the view reports, as the same bytes cannot serve as
        // both.
        if (v.Wide()) (void)v.WideText(); else (void)v.AnsiText();
        (void)v.Dx(), (void)v.ClipRect();
        break;
      }
      case EMR_EXTCREATEFONTINDIRECTW: (void)TEmrCreateFont(r).FaceName(); break;
      case EMR_EXTCREATEPEN: { const TEmrExtCreatePen v(r); (void)v.Dib(), (void)v.StyleEntries(); break; }
      case EMR_CREATEPEN: (void)TEmrCreatePen(r).Color(); break;
      case EMR_CREATEBRUSHINDIRECT: (void)TEmrCreateBrush(r).Hatch(); break;
      case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: (void)TEmrCreateDibBrush(r).Dib(); break;
      case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: {
        const TEmrBitBlt v(r);
        (void)v.Dib(), (void)v.SrcSize();
        break;
      }
      case EMR_GRADIENTFILL: {
        const TEmrGradientFill v(r);
        // PartVertex supplies the number that Vertex is then asked for, so the loop follows the
        // references stored in the record instead of walking the vertices in order.
        for (std::uint32_t k = 0; k < v.PartCount(); ++k)
          for (std::size_t i = 0; i < v.PartVertices(); ++i) (void)v.Vertex(v.PartVertex(k, i));
        break;
      }
      case EMR_SETPIXELV: (void)TEmrSetPixel(r).Color(); break;
      case EMR_ANGLEARC: (void)TEmrAngleArc(r).SweepAngle(); break;
      case EMR_HEADER: (void)TEmrHeader(r).Millimeters(); break;
      // This record can carry two bitmaps, the picture and its mask, and both are read.
      case EMR_MASKBLT: { const TEmrMaskBlt v(r); (void)v.Dib(), (void)v.MaskDib(); break; }
      case EMR_SETDIBITSTODEVICE: (void)TEmrSetDIBitsToDevice(r).Dib(); break;
      case EMR_STRETCHDIBITS: (void)TEmrStretchDIBits(r).Dib(); break;
      case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN: case EMR_EXTSELECTCLIPRGN:
        (void)TEmrRegion(r).Region(); break;
      // Both transform records use the same view, but the mode is read only for the modifying one.
      case EMR_SETWORLDTRANSFORM: (void)TEmrTransform(r).XForm(); break;
      case EMR_MODIFYWORLDTRANSFORM: (void)TEmrTransform(r).Mode(); break;
      case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: (void)TEmrArc(r).End(); break;
      case EMR_ROUNDRECT: (void)TEmrRoundRect(r).Corner(); break;
      case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT:
        (void)TEmrRect(r).Box(); break;
      case EMR_GDICOMMENT: (void)TEmrComment(r).Data(); break;
      case EMR_SETWINDOWEXTEX: case EMR_SETVIEWPORTEXTEX: (void)TEmrExtent(r).Extent(); break;
      case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTORGEX: case EMR_MOVETOEX: case EMR_LINETO:
        (void)TEmrPoint(r).Point(); break;
      case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: (void)TEmrScaleExtent(r).YDenom(); break;
      case EMR_CREATEPALETTE: {
        const TEmrCreatePalette v(r);
        // The loop runs as far as the view's own entry count, so each entry it announces is read.
        for (std::uint32_t i = 0; i < v.EntryCount(); ++i) (void)v.Entry(i);
        break;
      }
      // A type not listed is not examined at all and gives true, so true does not mean that the
      // content was checked.
      default: break;
    }
    return true;
  } catch (const EMetafileError&) {
    return false;
  }
}

}  // namespace testing_support

}  // namespace seitenwerk
