/*
 * Gives names to the numbers that tell which kind of drawing, state or object record comes next.
 * The values are fixed by the metafile format, so renumbering one would send its records to the
 * wrong handler. Gaps in the sequence are types without a name here. The map modes at the end sit
 * outside the namespace, at global scope.
 */
#pragma once
// Type numbers of the enhanced-metafile records the processor dispatches on.

#include <cstdint>

namespace emr {
constexpr std::uint32_t HEADER = 1;
constexpr std::uint32_t POLYBEZIER = 2;
constexpr std::uint32_t POLYGON = 3;
constexpr std::uint32_t POLYLINE = 4;
// Both TO types continue from the current position, which DoPoly puts before the record's points
// and then moves to the last one.
constexpr std::uint32_t POLYBEZIERTO = 5;
constexpr std::uint32_t POLYLINETO = 6;
constexpr std::uint32_t POLYPOLYLINE = 7;
// DoPolyPolygon keeps all figures in one item so that the fill mode can leave holes, while
// DoPolyPolyline makes a separate shape of each.
constexpr std::uint32_t POLYPOLYGON = 8;
constexpr std::uint32_t SETWINDOWEXTEX = 9;
constexpr std::uint32_t SETWINDOWORGEX = 10;
constexpr std::uint32_t SETVIEWPORTEXTEX = 11;
constexpr std::uint32_t SETVIEWPORTORGEX = 12;
// The underscore keeps the name clear of the EOF macro from <cstdio>.
constexpr std::uint32_t EOF_ = 14;
constexpr std::uint32_t SETMAPMODE = 17;
constexpr std::uint32_t SETBKMODE = 18;
constexpr std::uint32_t SETPOLYFILLMODE = 19;
constexpr std::uint32_t SETROP2 = 20;
constexpr std::uint32_t SETSTRETCHBLTMODE = 21;
constexpr std::uint32_t SETTEXTALIGN = 22;
constexpr std::uint32_t SETTEXTCOLOR = 24;
constexpr std::uint32_t SETBKCOLOR = 25;
constexpr std::uint32_t MOVETOEX = 27;
constexpr std::uint32_t INTERSECTCLIPRECT = 30;
constexpr std::uint32_t SCALEVIEWPORTEXTEX = 31;
constexpr std::uint32_t SCALEWINDOWEXTEX = 32;
constexpr std::uint32_t SAVEDC = 33;
constexpr std::uint32_t RESTOREDC = 34;
constexpr std::uint32_t SETWORLDTRANSFORM = 35;
constexpr std::uint32_t MODIFYWORLDTRANSFORM = 36;
constexpr std::uint32_t SELECTOBJECT = 37;
constexpr std::uint32_t CREATEPEN = 38;
constexpr std::uint32_t CREATEBRUSHINDIRECT = 39;
constexpr std::uint32_t DELETEOBJECT = 40;
constexpr std::uint32_t ELLIPSE = 42;
constexpr std::uint32_t RECTANGLE = 43;
constexpr std::uint32_t ROUNDRECT = 44;
constexpr std::uint32_t ARC = 45;
constexpr std::uint32_t CHORD = 46;
constexpr std::uint32_t PIE = 47;
constexpr std::uint32_t SELECTPALETTE = 48;
constexpr std::uint32_t CREATEPALETTE = 49;
constexpr std::uint32_t LINETO = 54;
constexpr std::uint32_t SETMITERLIMIT = 58;
constexpr std::uint32_t BEGINPATH = 59;
constexpr std::uint32_t ENDPATH = 60;
constexpr std::uint32_t CLOSEFIGURE = 61;
constexpr std::uint32_t FILLPATH = 62;
constexpr std::uint32_t STROKEANDFILLPATH = 63;
constexpr std::uint32_t STROKEPATH = 64;
constexpr std::uint32_t SELECTCLIPPATH = 67;
constexpr std::uint32_t ABORTPATH = 68;
// Carries its own brush index, so the selected brush plays no part.
constexpr std::uint32_t FILLRGN = 71;
constexpr std::uint32_t EXTSELECTCLIPRGN = 75;
constexpr std::uint32_t BITBLT = 76;
constexpr std::uint32_t STRETCHBLT = 77;
constexpr std::uint32_t MASKBLT = 78;
constexpr std::uint32_t SETDIBITSTODEVICE = 80;
constexpr std::uint32_t STRETCHDIBITS = 81;
constexpr std::uint32_t EXTCREATEFONTINDIRECTW = 82;
constexpr std::uint32_t EXTTEXTOUTA = 83;
constexpr std::uint32_t EXTTEXTOUTW = 84;
// From here to POLYPOLYGON16 each number is its 32-bit partner plus 83: POLYGON 3 gives 86.
constexpr std::uint32_t POLYBEZIER16 = 85;
constexpr std::uint32_t POLYGON16 = 86;
constexpr std::uint32_t POLYLINE16 = 87;
constexpr std::uint32_t POLYBEZIERTO16 = 88;
constexpr std::uint32_t POLYLINETO16 = 89;
constexpr std::uint32_t POLYPOLYLINE16 = 90;
constexpr std::uint32_t POLYPOLYGON16 = 91;
constexpr std::uint32_t POLYDRAW16 = 92;
constexpr std::uint32_t CREATEMONOBRUSH = 93;
constexpr std::uint32_t CREATEDIBPATTERNBRUSHPT = 94;
constexpr std::uint32_t EXTCREATEPEN = 95;
constexpr std::uint32_t SETICMMODE = 98;
}  // namespace emr

// Map modes.
constexpr std::uint32_t MM_TEXT = 1;
// Window and viewport extents take effect only in these two modes; the isotropic one keeps both
// axes at equal scale.
constexpr std::uint32_t MM_ISOTROPIC = 7;
constexpr std::uint32_t MM_ANISOTROPIC = 8;
