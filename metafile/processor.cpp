// The processor's lifecycle, the enumeration of a metafile and the record dispatch.

#include "metafile/kvMetafileProcessor.h"
#include "metafile/EmfPlusPlayer.h"
#include "platform/imaging/PictureBudget.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfRecords.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

TkvMetafileProcessor::TkvMetafileProcessor(TkvCustomDocumentEngine& ADocumentEngine)
    : FEngine(ADocumentEngine),
      FCurrentFont(std::make_unique<TkvFont>()),
      FCurrentBrush(std::make_unique<TBrush>()),
      FCurrentPen(std::make_unique<TPen>()),
      FCurrentPalette(std::make_unique<TkvPalette>()),
      FEmfPlus(std::make_unique<TEmfPlusPlayer>(*this)) {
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
  // Bitmaps inside the records share one budget.
  const TPictureBudgetScope budget;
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

void TkvMetafileProcessor::HandleRecord(const TEmfRecord& r) {
  ++FCurrentRecord;
  // A record too short for its fixed fields is skipped, so that no handler works on fields the
  // record does not have.
  if (!HoldsFixedPart(r)) return;
  // A file with EMF+ records draws them; its GDI drawing records are their fallback.
  if (FEmfPlus->SkipsGdiRecord(r.Type())) return;
  using ST = TkvShapeType;
  using PO = TkvPathOperation;
  constexpr TEmfArrays Held = TEmfArrays::kHeld;
  switch (r.Type()) {
    case EMR_HEADER: DoHeader(TEmrHeader(r)); break;

    // Mapping, transform and simple state.
    case EMR_SETWINDOWEXTEX: DoSetWindowExtEx(TEmrExtent(r)); break;
    case EMR_SETWINDOWORGEX: DoSetWindowOrgEx(TEmrPoint(r)); break;
    case EMR_SETVIEWPORTEXTEX: DoSetViewportExtEx(TEmrExtent(r)); break;
    case EMR_SETVIEWPORTORGEX: DoSetViewportOrgEx(TEmrPoint(r)); break;
    case EMR_SCALEVIEWPORTEXTEX: DoScaleViewportExtEx(TEmrScaleExtent(r)); break;
    case EMR_SCALEWINDOWEXTEX: DoScaleWindowExtEx(TEmrScaleExtent(r)); break;
    case EMR_SETMAPMODE: DoSetMapMode(TEmrValue(r)); break;
    case EMR_SETWORLDTRANSFORM: DoSetWorldTransform(TEmrTransform(r)); break;
    case EMR_MODIFYWORLDTRANSFORM: DoModifyWorldTransform(TEmrTransform(r)); break;
    case EMR_MOVETOEX: DoMoveToEx(TEmrPoint(r)); break;
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETICMMODE:
    case EMR_SETMITERLIMIT:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR: DoSimpleState(TEmrValue(r)); break;
    case EMR_SAVEDC: DoSaveDC(); break;
    case EMR_RESTOREDC: DoRestoreDC(TEmrRestoreDC(r)); break;
    case EMR_EOF: DoEOF(); break;
    case EMR_GDICOMMENT: FEmfPlus->PlayComment(TEmrComment(r)); break;

    // Object table.
    case EMR_CREATEPEN: DoCreatePen(TEmrCreatePen(r)); break;
    case EMR_EXTCREATEPEN: DoExtCreatePen(TEmrExtCreatePen(r)); break;
    case EMR_CREATEBRUSHINDIRECT: DoCreateBrushIndirect(TEmrCreateBrush(r)); break;
    case EMR_CREATEPALETTE: DoCreatePalette(TEmrCreatePalette(r)); break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: DoCreatePatternBrush(TEmrCreateDibBrush(r)); break;
    case EMR_SELECTOBJECT: DoSelectObject(TEmrValue(r)); break;
    case EMR_SELECTPALETTE: DoSelectPalette(TEmrValue(r)); break;
    case EMR_DELETEOBJECT: DoDeleteObject(TEmrValue(r)); break;

    // Drawing records; Bézier curves and point lists are drawn even when shapes are off. Arrays
    // are cut to what the record holds.
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: DoPoly(TEmrPoly(r, Held), ST::stPolyBezier, false); break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: DoPoly(TEmrPoly(r, Held), ST::stPolyBezier, true); break;
    case EMR_POLYDRAW16: DoPolyDraw16(TEmrPolyDraw(r, Held)); break;
    case EMR_POLYGON:
    case EMR_POLYGON16: if (FProcessShape) DoPoly(TEmrPoly(r, Held), ST::stPolygon, false); break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16: if (FProcessShape) DoPoly(TEmrPoly(r, Held), ST::stPolyLine, false); break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: if (FProcessShape) DoPoly(TEmrPoly(r, Held), ST::stPolyLine, true); break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16: if (FProcessShape) DoPolyPolyline(TEmrPolyPoly(r, Held)); break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: if (FProcessShape) DoPolyPolygon(TEmrPolyPoly(r, Held)); break;
    case EMR_LINETO: if (FProcessShape) DoLineTo(TEmrPoint(r)); break;
    case EMR_RECTANGLE: if (FProcessShape) DoBox(TEmrRect(r), ST::stRectangle); break;
    case EMR_ELLIPSE: if (FProcessShape) DoBox(TEmrRect(r), ST::stEllipse); break;
    case EMR_ROUNDRECT: if (FProcessShape) DoRoundRect(TEmrRoundRect(r)); break;
    case EMR_ARC: if (FProcessShape) DoArcLike(TEmrArc(r), ST::stArc); break;
    case EMR_CHORD: if (FProcessShape) DoArcLike(TEmrArc(r), ST::stChord); break;
    case EMR_PIE: if (FProcessShape) DoArcLike(TEmrArc(r), ST::stPie); break;
    case EMR_FILLRGN: if (FProcessShape) DoFillRgn(TEmrRegion(r)); break;
    case EMR_PAINTRGN: if (FProcessShape) DoPaintRgn(TEmrRegion(r)); break;
    case EMR_GRADIENTFILL: if (FProcessShape) DoGradientFill(TEmrGradientFill(r)); break;
    case EMR_SETPIXELV: if (FProcessShape) DoSetPixel(TEmrSetPixel(r)); break;

    // Paths and clipping.
    case EMR_BEGINPATH: DoPathRecord(r, PO::poBeginPath); break;
    case EMR_ENDPATH: DoPathRecord(r, PO::poEndPath); break;
    case EMR_CLOSEFIGURE: DoPathRecord(r, PO::poCloseFigure); break;
    case EMR_ABORTPATH: DoPathRecord(r, PO::poAbortPath); break;
    case EMR_FILLPATH: DoPathRecord(r, PO::poFillPath); break;
    case EMR_STROKEANDFILLPATH: DoPathRecord(r, PO::poStrokeAndFillPath); break;
    case EMR_STROKEPATH: DoPathRecord(r, PO::poStrokePath); break;
    case EMR_SELECTCLIPPATH: DoPathRecord(r, PO::poSelectClipPath); break;
    case EMR_INTERSECTCLIPRECT: DoIntersectClipRect(TEmrRect(r)); break;
    case EMR_EXTSELECTCLIPRGN: DoExtSelectClipRgn(TEmrRegion(r)); break;

    // Text and fonts.
    case EMR_SETTEXTALIGN: DoSetTextAlign(TEmrValue(r)); break;
    case EMR_EXTCREATEFONTINDIRECTW: if (FProcessText) DoExtCreateFont(TEmrCreateFont(r)); break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: if (FProcessText) DoExtTextOut(TEmrExtTextOut(r)); break;

    // Bitmap transfers.
    case EMR_BITBLT:
    case EMR_STRETCHBLT: DoBitBlt(TEmrBitBlt(r)); break;
    case EMR_ALPHABLEND: DoAlphaBlend(TEmrBitBlt(r)); break;
    case EMR_TRANSPARENTBLT: DoTransparentBlt(TEmrBitBlt(r)); break;
    case EMR_MASKBLT: DoMaskBlt(TEmrMaskBlt(r)); break;
    case EMR_STRETCHDIBITS: DoStretchDIBits(TEmrStretchDIBits(r)); break;
    case EMR_SETDIBITSTODEVICE: DoSetDIBitsToDevice(TEmrSetDIBitsToDevice(r)); break;

    default: break;
  }
}

}  // namespace seitenwerk
