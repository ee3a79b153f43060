// The processor's lifecycle, the enumeration of a metafile and the record dispatch.

#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

TkvMetafileProcessor::TkvMetafileProcessor(TkvCustomDocumentEngine& ADocumentEngine)
    : FEngine(ADocumentEngine),
      FCurrentFont(std::make_unique<TkvFont>()),
      FCurrentBrush(std::make_unique<TBrush>()),
      FCurrentPen(std::make_unique<TPen>()),
      FCurrentPalette(std::make_unique<TkvPalette>()) {
  const TkvItemsToRender items = FEngine.ItemsToRender();
  const TkvCapabilities caps = FEngine.Capabilities();
  FProcessText = items.Contains(TkvItemsToRenderKind::irText) && caps.Contains(TkvCapabilityKind::ckText);
  FProcessImage = items.Contains(TkvItemsToRenderKind::irImage) && caps.Contains(TkvCapabilityKind::ckImage);
  FProcessShape = items.Contains(TkvItemsToRenderKind::irShape) && caps.Contains(TkvCapabilityKind::ckShape);
}

TkvMetafileProcessor::~TkvMetafileProcessor() = default;

void TkvMetafileProcessor::Execute(const TMetafile& AMetafile, double AStartX, double AStartY) {
  // A Windows metafile was converted to enhanced format when the picture was loaded.
  FWidth = AMetafile.Width();
  FHeight = AMetafile.Height();
  Execute(AMetafile.EmfData(), AStartX, AStartY);
}

void TkvMetafileProcessor::Execute(std::span<const std::uint8_t> AEnhancedMetafile, double AStartX, double AStartY) {
  FStartX = AStartX;
  FStartY = AStartY;
  const TEmfReader reader(AEnhancedMetafile);
  bool ended = false;
  try {
    reader.Enumerate([&](const TEmfRecord& record) {
      HandleRecord(record);
      ended = ended || record.Type() == EMR_EOF;
    });
  } catch (...) {
    // The items appended so far stay on the page; the run is closed for the back end first.
    if (!ended) DoEOF();
    throw;
  }
  // A stream broken off before its EOF record keeps what was sound, closed like a complete one.
  if (!ended) DoEOF();
}

void TkvMetafileProcessor::AppendItem(std::unique_ptr<TkvDocumentItem> item) {
  // Outside a document there is no list: the item is dropped.
  FEngine.AddDocumentItem(std::move(item));
}

namespace {

// The size of a record's fixed fields; a shorter record of a known type is skipped, so that no
// handler works on fields the record does not have.
std::size_t FixedSize(std::uint32_t type) {
  switch (type) {
    case EMR_HEADER: return 88;
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX: case EMR_MOVETOEX:
    case EMR_LINETO: return 16;
    case EMR_SETMAPMODE: case EMR_SETBKMODE: case EMR_SETPOLYFILLMODE: case EMR_SETROP2: case EMR_SETSTRETCHBLTMODE: case EMR_SETICMMODE:
    case EMR_SETMITERLIMIT: case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: case EMR_RESTOREDC: case EMR_SELECTOBJECT: case EMR_SELECTPALETTE:
    case EMR_DELETEOBJECT: case EMR_SELECTCLIPPATH: return 12;
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: case EMR_RECTANGLE: case EMR_ELLIPSE: case EMR_INTERSECTCLIPRECT:
    case EMR_CREATEBRUSHINDIRECT: return 24;
    case EMR_SETWORLDTRANSFORM: case EMR_ROUNDRECT: case EMR_FILLRGN: return 32;
    case EMR_MODIFYWORLDTRANSFORM: return 36;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: return 40;
    case EMR_CREATEPEN: return 28;
    case EMR_EXTCREATEPEN: return 52;
    case EMR_CREATEPALETTE: return 16;
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: return 32;
    case EMR_EXTSELECTCLIPRGN: return 16;
    case EMR_BITBLT: return 100;
    case EMR_STRETCHBLT: return 108;
    case EMR_MASKBLT: return 128;
    case EMR_SETDIBITSTODEVICE: return 76;
    case EMR_STRETCHDIBITS: return 80;
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO: case EMR_POLYBEZIER16:
    case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: case EMR_POLYDRAW16: return 28;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: return 32;
    default: return 8;
  }
}

}  // namespace

void TkvMetafileProcessor::HandleRecord(const TEmfRecord& r) {
  ++FCurrentRecord;
  if (r.Size() < FixedSize(r.Type())) return;
  using ST = TkvShapeType;
  using PO = TkvPathOperation;
  switch (r.Type()) {
    case EMR_HEADER: DoHeader(r); break;

    // Mapping, transform and simple state.
    case EMR_SETWINDOWEXTEX: DoSetWindowExtEx(r); break;
    case EMR_SETWINDOWORGEX: DoSetWindowOrgEx(r); break;
    case EMR_SETVIEWPORTEXTEX: DoSetViewportExtEx(r); break;
    case EMR_SETVIEWPORTORGEX: DoSetViewportOrgEx(r); break;
    case EMR_SCALEVIEWPORTEXTEX: DoScaleViewportExtEx(r); break;
    case EMR_SCALEWINDOWEXTEX: DoScaleWindowExtEx(r); break;
    case EMR_SETMAPMODE: DoSetMapMode(r); break;
    case EMR_SETWORLDTRANSFORM: DoSetWorldTransform(r); break;
    case EMR_MODIFYWORLDTRANSFORM: DoModifyWorldTransform(r); break;
    case EMR_MOVETOEX: DoMoveToEx(r); break;
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETICMMODE:
    case EMR_SETMITERLIMIT:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR: DoSimpleState(r); break;
    case EMR_SAVEDC: DoSaveDC(); break;
    case EMR_RESTOREDC: DoRestoreDC(r); break;
    case EMR_EOF: DoEOF(); break;

    // Object table.
    case EMR_CREATEPEN: DoCreatePen(r); break;
    case EMR_EXTCREATEPEN: DoExtCreatePen(r); break;
    case EMR_CREATEBRUSHINDIRECT: DoCreateBrushIndirect(r); break;
    case EMR_CREATEPALETTE: DoCreatePalette(r); break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: DoCreatePatternBrush(r); break;
    case EMR_SELECTOBJECT: DoSelectObject(r); break;
    case EMR_SELECTPALETTE: DoSelectPalette(r); break;
    case EMR_DELETEOBJECT: DoDeleteObject(r); break;

    // Drawing records; Bézier curves and point lists are drawn even when shapes are off.
    case EMR_POLYBEZIER: DoPoly(r, ST::stPolyBezier, false, false); break;
    case EMR_POLYBEZIER16: DoPoly(r, ST::stPolyBezier, false, true); break;
    case EMR_POLYBEZIERTO: DoPoly(r, ST::stPolyBezier, true, false); break;
    case EMR_POLYBEZIERTO16: DoPoly(r, ST::stPolyBezier, true, true); break;
    case EMR_POLYDRAW16: DoPolyDraw16(r); break;
    case EMR_POLYGON: if (FProcessShape) DoPoly(r, ST::stPolygon, false, false); break;
    case EMR_POLYGON16: if (FProcessShape) DoPoly(r, ST::stPolygon, false, true); break;
    case EMR_POLYLINE: if (FProcessShape) DoPoly(r, ST::stPolyLine, false, false); break;
    case EMR_POLYLINE16: if (FProcessShape) DoPoly(r, ST::stPolyLine, false, true); break;
    case EMR_POLYLINETO: if (FProcessShape) DoPoly(r, ST::stPolyLine, true, false); break;
    case EMR_POLYLINETO16: if (FProcessShape) DoPoly(r, ST::stPolyLine, true, true); break;
    case EMR_POLYPOLYLINE: if (FProcessShape) DoPolyPolyline(r, false); break;
    case EMR_POLYPOLYLINE16: if (FProcessShape) DoPolyPolyline(r, true); break;
    case EMR_POLYPOLYGON: if (FProcessShape) DoPolyPolygon(r, false); break;
    case EMR_POLYPOLYGON16: if (FProcessShape) DoPolyPolygon(r, true); break;
    case EMR_LINETO: if (FProcessShape) DoLineTo(r); break;
    case EMR_RECTANGLE: if (FProcessShape) DoBox(r, ST::stRectangle); break;
    case EMR_ELLIPSE: if (FProcessShape) DoBox(r, ST::stEllipse); break;
    case EMR_ROUNDRECT: if (FProcessShape) DoRoundRect(r); break;
    case EMR_ARC: if (FProcessShape) DoArcLike(r, ST::stArc); break;
    case EMR_CHORD: if (FProcessShape) DoArcLike(r, ST::stChord); break;
    case EMR_PIE: if (FProcessShape) DoArcLike(r, ST::stPie); break;
    case EMR_FILLRGN: if (FProcessShape) DoFillRgn(r); break;

    // Paths and clipping.
    case EMR_BEGINPATH: DoPathRecord(r, PO::poBeginPath); break;
    case EMR_ENDPATH: DoPathRecord(r, PO::poEndPath); break;
    case EMR_CLOSEFIGURE: DoPathRecord(r, PO::poCloseFigure); break;
    case EMR_ABORTPATH: DoPathRecord(r, PO::poAbortPath); break;
    case EMR_FILLPATH: DoPathRecord(r, PO::poFillPath); break;
    case EMR_STROKEANDFILLPATH: DoPathRecord(r, PO::poStrokeAndFillPath); break;
    case EMR_STROKEPATH: DoPathRecord(r, PO::poStrokePath); break;
    case EMR_SELECTCLIPPATH: DoPathRecord(r, PO::poSelectClipPath); break;
    case EMR_INTERSECTCLIPRECT: DoIntersectClipRect(r); break;
    case EMR_EXTSELECTCLIPRGN: DoExtSelectClipRgn(r); break;

    // Bitmap transfers.
    case EMR_BITBLT: DoBitBlt(r, false); break;
    case EMR_STRETCHBLT: DoBitBlt(r, true); break;
    case EMR_MASKBLT: DoMaskBlt(r); break;
    case EMR_STRETCHDIBITS: DoStretchDIBits(r); break;
    case EMR_SETDIBITSTODEVICE: DoSetDIBitsToDevice(r); break;

    // Text and font records are not translated yet: they are skipped like the ignored records.
    case EMR_SETTEXTALIGN:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: break;

    default: break;
  }
}

}  // namespace seitenwerk
