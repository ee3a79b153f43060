/*
 * Turns metafile records into lines of text. The type of a record picks a case, a typed view built
 * over the same record supplies the fields, and small helpers format numbers, colours, points and
 * boxes. Records made of point lists share one path after the switch, and a type that nothing
 * covers still gives a line with its number. No state is kept between calls, so a line depends on
 * its record alone. Callers compare these lines as text, so a change of spacing or field order
 * here changes what they must expect.
 */
#include "tests/platform/EmfText.h"

#include <cstdio>
#include <stdexcept>

#include "platform/metafile/EmfReader.h"

namespace seitenwerk {

namespace testing_support {

namespace {

// Takes 64 bits so that signed coordinates and unsigned 32-bit values both keep their value:
// 0xFFFFFFFF prints as 4294967295, not as -1.
std::string Num(std::int64_t v) { return std::to_string(v); }
// Pads to six digits, so the colour red, stored as 0x00BBGGRR, prints as 0000FF with its red byte
// last. A value above 0xFFFFFF takes up to eight digits, which still fits the buffer.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", v);
  return text;
}
std::string Pt(const TPoint& p) { return "(" + Num(p.X) + "," + Num(p.Y) + ")"; }
std::string Box(const TRect& r) { return Num(r.Left) + " " + Num(r.Top) + " " + Num(r.Right) + " " + Num(r.Bottom); }
// ASCII as it is, other characters as \uXXXX.
std::string Printable(const WideString& text) {
  std::string s;
  for (char16_t c : text) {
    if (c >= 32 && c < 127) {
      s.push_back(static_cast<char>(c));
    } else {
      // A 16-bit unit needs at most four hex digits, so the escape has six characters and fits
      // with its terminating zero.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      s += escape;
    }
  }
  return s;
}
// The top bit of a handle marks a stock object. It is masked off before printing, so 0x80000005
// reads "stock 5" and not 2147483653.
std::string Handle(std::uint32_t h) {
  return (h & ENHMETA_STOCK_OBJECT) ? "stock " + Num(h & ~ENHMETA_STOCK_OBJECT) : Num(h);
}

// Null means that the record is not a point list; DescribeEmfRecord relies on that to tell these
// types from unknown ones. The 16-bit forms keep names of their own, so a line shows which form
// was recorded.
const char* PolyName(std::uint32_t type) {
  switch (type) {
    case EMR_POLYBEZIER: return "POLYBEZIER";
    case EMR_POLYGON: return "POLYGON";
    case EMR_POLYLINE: return "POLYLINE";
    case EMR_POLYBEZIERTO: return "POLYBEZIERTO";
    case EMR_POLYLINETO: return "POLYLINETO";
    case EMR_POLYBEZIER16: return "POLYBEZIER16";
    case EMR_POLYGON16: return "POLYGON16";
    case EMR_POLYLINE16: return "POLYLINE16";
    case EMR_POLYBEZIERTO16: return "POLYBEZIERTO16";
    case EMR_POLYLINETO16: return "POLYLINETO16";
    case EMR_POLYPOLYLINE: return "POLYPOLYLINE";
    case EMR_POLYPOLYGON: return "POLYPOLYGON";
    case EMR_POLYPOLYLINE16: return "POLYPOLYLINE16";
    case EMR_POLYPOLYGON16: return "POLYPOLYGON16";
    default: return nullptr;
  }
}

}  // namespace

std::string DescribeEmfRecord(const TEmfRecord& r) {
  const std::uint32_t t = r.Type();
  switch (t) {
    case EMR_EOF: return "EOF";
    case EMR_SAVEDC: return "SAVEDC";
    case EMR_RESTOREDC: return "RESTOREDC " + Num(TEmrRestoreDC(r).Relative());
    case EMR_MOVETOEX: return "MOVETO " + Pt(TEmrPoint(r).Point());
    case EMR_LINETO: return "LINETO " + Pt(TEmrPoint(r).Point());
    case EMR_SETWINDOWORGEX: return "WINDOWORG " + Pt(TEmrPoint(r).Point());
    case EMR_SETVIEWPORTORGEX: return "VIEWPORTORG " + Pt(TEmrPoint(r).Point());
    // The braces give s a scope of its own; without them the later case labels would jump past its
    // initialisation, which does not compile.
    case EMR_SETWINDOWEXTEX: { const TSize s = TEmrExtent(r).Extent(); return "WINDOWEXT " + Num(s.cx) + " " + Num(s.cy); }
    case EMR_SETVIEWPORTEXTEX: { const TSize s = TEmrExtent(r).Extent(); return "VIEWPORTEXT " + Num(s.cx) + " " + Num(s.cy); }
    case EMR_SETMAPMODE: return "MAPMODE " + Num(TEmrValue(r).Value());
    case EMR_SETBKMODE: return "BKMODE " + Num(TEmrValue(r).Value());
    case EMR_SETPOLYFILLMODE: return "POLYFILLMODE " + Num(TEmrValue(r).Value());
    case EMR_SETROP2: return "ROP2 " + Num(TEmrValue(r).Value());
    case EMR_SETSTRETCHBLTMODE: return "STRETCHBLTMODE " + Num(TEmrValue(r).Value());
    case EMR_SETTEXTALIGN: return "TEXTALIGN " + Num(TEmrValue(r).Value());
    case EMR_SETTEXTCOLOR: return "TEXTCOLOR " + Hex(TEmrValue(r).Value());
    case EMR_SETBKCOLOR: return "BKCOLOR " + Hex(TEmrValue(r).Value());
    case EMR_SELECTOBJECT: return "SELECT " + Handle(TEmrValue(r).Value());
    case EMR_DELETEOBJECT: return "DELETE " + Handle(TEmrValue(r).Value());
    // The handle printed here is the number that later SELECT and DELETE lines show, so an object
    // can be followed through the recording.
    case EMR_CREATEPEN: {
      const TEmrCreatePen v(r);
      return "PEN " + Num(v.Handle()) + " style " + Num(v.Style()) + " width " + Num(v.Width()) + " " + Hex(v.Color());
    }
    case EMR_CREATEBRUSHINDIRECT: {
      const TEmrCreateBrush v(r);
      return "BRUSH " + Num(v.Handle()) + " style " + Num(v.Style()) + " " + Hex(v.Color()) + " hatch " + Num(v.Hatch());
    }
    // Both record types give the same label. Of the bitmap the line shows the byte counts of
    // header and pixel data, joined by a plus sign, but not the contents.
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH: {
      const TEmrCreateDibBrush v(r);
      return "DIBBRUSH " + Num(v.Handle()) + " " + Num(v.Dib().Info.Size()) + "+" + Num(v.Dib().Bits.Size());
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      const TEmrCreateFont v(r);
      return "FONT " + Num(v.Handle()) + " " + Printable(v.FaceName()) + " height " + Num(v.Height()) + " weight " + Num(v.Weight()) +
             " italic " + Num(v.Italic()) + " escapement " + Num(v.Escapement()) + " charset " + Num(v.CharSet());
    }
    case EMR_RECTANGLE: return "RECTANGLE " + Box(TEmrRect(r).Box());
    case EMR_ELLIPSE: return "ELLIPSE " + Box(TEmrRect(r).Box());
    case EMR_INTERSECTCLIPRECT: return "INTERSECTCLIP " + Box(TEmrRect(r).Box());
    case EMR_EXCLUDECLIPRECT: return "EXCLUDECLIP " + Box(TEmrRect(r).Box());
    case EMR_ROUNDRECT: {
      const TEmrRoundRect v(r);
      return "ROUNDRECT " + Box(v.Box()) + " " + Num(v.Corner().cx) + " " + Num(v.Corner().cy);
    }
    // The three records have the same fields and differ in name alone, so one view reads them all.
    case EMR_ARC: case EMR_PIE: case EMR_CHORD: {
      const TEmrArc v(r);
      const char* name = t == EMR_ARC ? "ARC " : t == EMR_PIE ? "PIE " : "CHORD ";
      return name + Box(v.Box()) + " " + Pt(v.Start()) + " " + Pt(v.End());
    }
    case EMR_STRETCHDIBITS: {
      const TEmrStretchDIBits v(r);
      return "STRETCHDIBITS " + Pt(v.Dest()) + " " + Num(v.DestSize().cx) + "x" + Num(v.DestSize().cy) + " from " +
             Pt(v.Src()) + " " + Num(v.SrcSize().cx) + "x" + Num(v.SrcSize().cy) + " rop " + Hex(v.Rop());
    }
    // A raster operation that needs no source, such as a plain fill, can be recorded without a
    // bitmap, so the line says whether there is one.
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      const TEmrBitBlt v(r);
      return std::string(t == EMR_BITBLT ? "BITBLT " : "STRETCHBLT ") + Pt({v.Dest().Left, v.Dest().Top}) + " " +
             Num(v.Dest().Width()) + "x" + Num(v.Dest().Height()) + " rop " + Hex(v.Rop()) +
             (v.Dib().Empty() ? " no bitmap" : " with bitmap");
    }
    // Wide text is escaped by Printable, while ANSI text goes into the line byte for byte,
    // whatever its code page.
    case EMR_EXTTEXTOUTW: case EMR_EXTTEXTOUTA: {
      const TEmrExtTextOut v(r);
      const std::string text = v.Wide() ? Printable(v.WideText()) : v.AnsiText();
      return std::string(v.Wide() ? "TEXTW " : "TEXTA ") + Pt(v.Reference()) + " \"" + text + "\" options " +
             Num(v.Options()) + (v.Dx().empty() ? "" : " dx");
    }
    // A region without rectangles leaves just the mode on the line.
    case EMR_EXTSELECTCLIPRGN: {
      const TEmrRegion v(r);
      std::string s = "CLIPRGN mode " + Num(v.Mode());
      for (const TRect& x : v.Region().Rects) s += " [" + Box(x) + "]";
      return s;
    }
    default: break;
  }
  if (const char* name = PolyName(t)) {
    std::string s = name;
    // These records hold several figures and need a different view. The brackets keep the figures
    // apart: two lines read " [(0,0)(5,0)] [(0,5)(5,5)]", where a flat list would look like one
    // figure of four points.
    if (t == EMR_POLYPOLYLINE || t == EMR_POLYPOLYGON || t == EMR_POLYPOLYLINE16 || t == EMR_POLYPOLYGON16) {
      for (const auto& figure : TEmrPolyPoly(r).Figures()) {
        s += " [";
        for (const TPoint& p : figure) s += Pt(p);
        s += "]";
      }
      return s;
    }
    for (const TPoint& p : TEmrPoly(r).Points()) s += " " + Pt(p);
    return s;
  }
  return "TYPE " + Num(t);
}

// The reader calls the lambda record by record, and the lines pile up in stream order. Whether the
// stream was sound is known after the walk, so on an error the lines gathered so far are dropped
// with the exception and no caller gets a partial list.
std::vector<std::string> DescribeEmf(std::span<const std::uint8_t> emf) {
  const TEmfReader reader(emf);
  std::vector<std::string> lines;
  const TEmfEnumeration result = reader.Enumerate([&](const TEmfRecord& r) {
    if (r.Type() != EMR_HEADER) lines.push_back(DescribeEmfRecord(r));
  });
  if (!result.Complete()) throw std::runtime_error("EMF stream not sound: " + result.Error);
  return lines;
}

}  // namespace testing_support

}  // namespace seitenwerk
