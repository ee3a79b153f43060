// Header, footer, watermark and stamp: bands filled once and rendered with every page.

#include "engine/kvCstDocEng.h"

namespace seitenwerk {

// Switches output to a band and resumes at the offset where that band was last left. The old
// offset must be stored before FCurrentBand changes, or it would land in the wrong item.
void TkvCustomDocumentEngine::BeginBand(TkvBandItem* band, TkvBandType type) {
  if (!FIsDocumentStarted || !band) return;
  // The page being left keeps its running position.
  if (FCurrentBand) FCurrentBand->SetOffsetY(FCurrentOffsetY);
  SetBandType(type);
  FCurrentBand = band;
  FCurrentOffsetY = band->OffsetY();
}

// Must follow the matching begin call, because the running offset is written into the band given
// here. Control returns to the current page's content, not to another band that was open before;
// without a page the offset becomes 0.
void TkvCustomDocumentEngine::EndBand(TkvBandItem* band) {
  if (!FIsDocumentStarted || !band) return;
  band->SetOffsetY(FCurrentOffsetY);
  SetBandType(TkvBandType::btContent);
  FCurrentBand = CurrentPageItem();
  FCurrentOffsetY = FCurrentBand ? FCurrentBand->OffsetY() : 0;
}

// If the band is open, the running offset is reset too; otherwise EndBand would write the old
// position back.
void TkvCustomDocumentEngine::ClearBand(TkvBandItem* band) {
  if (!FIsDocumentStarted || !band) return;
  FreeBandItems(*band);
  band->SetOffsetY(0);
  if (FCurrentBand == band) FCurrentOffsetY = 0;
}

// A band item that does not exist arrives as null, which makes these calls do nothing.
void TkvCustomDocumentEngine::BeginHeader() { BeginBand(FHeaderItem.get(), TkvBandType::btHeader); }
void TkvCustomDocumentEngine::EndHeader() { EndBand(FHeaderItem.get()); }
void TkvCustomDocumentEngine::ClearHeader() { ClearBand(FHeaderItem.get()); }
void TkvCustomDocumentEngine::BeginFooter() { BeginBand(FFooterItem.get(), TkvBandType::btFooter); }
void TkvCustomDocumentEngine::EndFooter() { EndBand(FFooterItem.get()); }
void TkvCustomDocumentEngine::ClearFooter() { ClearBand(FFooterItem.get()); }
void TkvCustomDocumentEngine::BeginWaterMark() { BeginBand(FWatermarkItem.get(), TkvBandType::btWatermark); }
void TkvCustomDocumentEngine::EndWaterMark() { EndBand(FWatermarkItem.get()); }
void TkvCustomDocumentEngine::ClearWaterMark() { ClearBand(FWatermarkItem.get()); }
void TkvCustomDocumentEngine::BeginStamp() { BeginBand(FStampItem.get(), TkvBandType::btStamp); }
void TkvCustomDocumentEngine::EndStamp() { EndBand(FStampItem.get()); }
void TkvCustomDocumentEngine::ClearStamp() { ClearBand(FStampItem.get()); }

}  // namespace seitenwerk
