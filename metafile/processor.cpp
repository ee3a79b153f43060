// The processor's lifecycle, the enumeration of a metafile and the record dispatch.

#include <cstring>

#include "metafile/RecordTypes.h"
#include "metafile/RecordView.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/Exceptions.h"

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

void TkvMetafileProcessor::Execute(const std::vector<std::uint8_t>& AEnhancedMetafile, double AStartX, double AStartY) {
  FStartX = AStartX;
  FStartY = AStartY;
  std::size_t offset = 0;
  while (offset + 8 <= AEnhancedMetafile.size()) {
    std::uint32_t type = 0, size = 0;
    std::memcpy(&type, AEnhancedMetafile.data() + offset, 4);
    std::memcpy(&size, AEnhancedMetafile.data() + offset + 4, 4);
    if (size < 8 || size % 4 != 0 || size > AEnhancedMetafile.size() - offset)
      throw EMetafileError("Corrupt metafile record");
    HandleRecord(TkvRecordView(type, AEnhancedMetafile.data() + offset, size));
    offset += size;
  }
}

void TkvMetafileProcessor::AppendItem(std::unique_ptr<TkvDocumentItem> item) {
  // Outside a document there is no list: the item is dropped.
  if (!FEngine.FCurrentDocumentItemList) return;
  FEngine.FCurrentDocumentItemList->push_back(item.get());
  item.release();
}

namespace {

// The size of a record's fixed fields; a shorter record of a known type is skipped, so that no
// handler works on fields the record does not have.
std::size_t FixedSize(std::uint32_t type) {
  using namespace emr;
  switch (type) {
    case HEADER: return 88;
    case SETWINDOWEXTEX: case SETWINDOWORGEX: case SETVIEWPORTEXTEX: case SETVIEWPORTORGEX: case MOVETOEX:
    case LINETO: return 16;
    case SETMAPMODE: case SETBKMODE: case SETPOLYFILLMODE: case SETROP2: case SETSTRETCHBLTMODE: case SETICMMODE:
    case SETMITERLIMIT: case SETTEXTCOLOR: case SETBKCOLOR: case RESTOREDC: case SELECTOBJECT: case SELECTPALETTE:
    case DELETEOBJECT: case SELECTCLIPPATH: return 12;
    case SCALEVIEWPORTEXTEX: case SCALEWINDOWEXTEX: case RECTANGLE: case ELLIPSE: case INTERSECTCLIPRECT:
    case CREATEBRUSHINDIRECT: return 24;
    case SETWORLDTRANSFORM: case ROUNDRECT: case FILLRGN: return 32;
    case MODIFYWORLDTRANSFORM: return 36;
    case ARC: case CHORD: case PIE: return 40;
    case CREATEPEN: return 28;
    case EXTCREATEPEN: return 52;
    case CREATEPALETTE: return 16;
    case EXTSELECTCLIPRGN: return 16;
    case POLYBEZIER: case POLYGON: case POLYLINE: case POLYBEZIERTO: case POLYLINETO: case POLYBEZIER16:
    case POLYGON16: case POLYLINE16: case POLYBEZIERTO16: case POLYLINETO16: case POLYDRAW16: return 28;
    case POLYPOLYLINE: case POLYPOLYGON: case POLYPOLYLINE16: case POLYPOLYGON16: return 32;
    default: return 8;
  }
}

}  // namespace

void TkvMetafileProcessor::HandleRecord(const TkvRecordView& r) {
  if (!r.Data()) return;
  ++FCurrentRecord;
  if (r.Size() < FixedSize(r.Type())) return;
  using namespace emr;
  using ST = TkvShapeType;
  using PO = TkvPathOperation;
  switch (r.Type()) {
    case HEADER: DoHeader(r); break;

    // Mapping, transform and simple state.
    case SETWINDOWEXTEX: DoSetWindowExtEx(r); break;
    case SETWINDOWORGEX: DoSetWindowOrgEx(r); break;
    case SETVIEWPORTEXTEX: DoSetViewportExtEx(r); break;
    case SETVIEWPORTORGEX: DoSetViewportOrgEx(r); break;
    case SCALEVIEWPORTEXTEX: DoScaleViewportExtEx(r); break;
    case SCALEWINDOWEXTEX: DoScaleWindowExtEx(r); break;
    case SETMAPMODE: DoSetMapMode(r); break;
    case SETWORLDTRANSFORM: DoSetWorldTransform(r); break;
    case MODIFYWORLDTRANSFORM: DoModifyWorldTransform(r); break;
    case MOVETOEX: DoMoveToEx(r); break;
    case SETBKMODE:
    case SETPOLYFILLMODE:
    case SETROP2:
    case SETSTRETCHBLTMODE:
    case SETICMMODE:
    case SETMITERLIMIT:
    case SETTEXTCOLOR:
    case SETBKCOLOR: DoSimpleState(r); break;
    case SAVEDC: DoSaveDC(); break;
    case RESTOREDC: DoRestoreDC(r); break;
    case EOF_: DoEOF(); break;

    // Object table.
    case CREATEPEN: DoCreatePen(r); break;
    case EXTCREATEPEN: DoExtCreatePen(r); break;
    case CREATEBRUSHINDIRECT: DoCreateBrushIndirect(r); break;
    case CREATEPALETTE: DoCreatePalette(r); break;
    case SELECTOBJECT: DoSelectObject(r); break;
    case SELECTPALETTE: DoSelectPalette(r); break;
    case DELETEOBJECT: DoDeleteObject(r); break;

    // Drawing records; Bézier curves and point lists are drawn even when shapes are off.
    case POLYBEZIER: DoPoly(r, ST::stPolyBezier, false, false); break;
    case POLYBEZIER16: DoPoly(r, ST::stPolyBezier, false, true); break;
    case POLYBEZIERTO: DoPoly(r, ST::stPolyBezier, true, false); break;
    case POLYBEZIERTO16: DoPoly(r, ST::stPolyBezier, true, true); break;
    case POLYDRAW16: DoPolyDraw16(r); break;
    case POLYGON: if (FProcessShape) DoPoly(r, ST::stPolygon, false, false); break;
    case POLYGON16: if (FProcessShape) DoPoly(r, ST::stPolygon, false, true); break;
    case POLYLINE: if (FProcessShape) DoPoly(r, ST::stPolyLine, false, false); break;
    case POLYLINE16: if (FProcessShape) DoPoly(r, ST::stPolyLine, false, true); break;
    case POLYLINETO: if (FProcessShape) DoPoly(r, ST::stPolyLine, true, false); break;
    case POLYLINETO16: if (FProcessShape) DoPoly(r, ST::stPolyLine, true, true); break;
    case POLYPOLYLINE: if (FProcessShape) DoPolyPolyline(r, false); break;
    case POLYPOLYLINE16: if (FProcessShape) DoPolyPolyline(r, true); break;
    case POLYPOLYGON: if (FProcessShape) DoPolyPolygon(r, false); break;
    case POLYPOLYGON16: if (FProcessShape) DoPolyPolygon(r, true); break;
    case LINETO: if (FProcessShape) DoLineTo(r); break;
    case RECTANGLE: if (FProcessShape) DoBox(r, ST::stRectangle); break;
    case ELLIPSE: if (FProcessShape) DoBox(r, ST::stEllipse); break;
    case ROUNDRECT: if (FProcessShape) DoRoundRect(r); break;
    case ARC: if (FProcessShape) DoArcLike(r, ST::stArc); break;
    case CHORD: if (FProcessShape) DoArcLike(r, ST::stChord); break;
    case PIE: if (FProcessShape) DoArcLike(r, ST::stPie); break;
    case FILLRGN: if (FProcessShape) DoFillRgn(r); break;

    // Paths and clipping.
    case BEGINPATH: DoPathRecord(r, PO::poBeginPath); break;
    case ENDPATH: DoPathRecord(r, PO::poEndPath); break;
    case CLOSEFIGURE: DoPathRecord(r, PO::poCloseFigure); break;
    case ABORTPATH: DoPathRecord(r, PO::poAbortPath); break;
    case FILLPATH: DoPathRecord(r, PO::poFillPath); break;
    case STROKEANDFILLPATH: DoPathRecord(r, PO::poStrokeAndFillPath); break;
    case STROKEPATH: DoPathRecord(r, PO::poStrokePath); break;
    case SELECTCLIPPATH: DoPathRecord(r, PO::poSelectClipPath); break;
    case INTERSECTCLIPRECT: DoIntersectClipRect(r); break;
    case EXTSELECTCLIPRGN: DoExtSelectClipRgn(r); break;

    // Pattern brushes, text and font records, and bitmap transfers are not translated yet: they
    // are skipped like the ignored records.
    case CREATEMONOBRUSH:
    case CREATEDIBPATTERNBRUSHPT:
    case SETTEXTALIGN:
    case EXTCREATEFONTINDIRECTW:
    case EXTTEXTOUTA:
    case EXTTEXTOUTW:
    case BITBLT:
    case STRETCHBLT:
    case MASKBLT:
    case SETDIBITSTODEVICE:
    case STRETCHDIBITS: break;

    default: break;
  }
}
