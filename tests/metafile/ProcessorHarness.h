#pragma once
// Runs the processor over records on a fresh engine page and gives the items it appended.

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/kvCstPlnEng.h"
#include "metafile/RecordView.h"
#include "metafile/kvMetafileProcessor.h"
#include "tests/metafile/RecordBuilder.h"

namespace metafile_test {

// An engine without output, with an open document and a current page.
class TestEngine : public TkvCustomPlainSheetEngine {
public:
  explicit TestEngine(int inputRes = 96) {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    SetMeasurementUnit(TkvUnitType::muPixels);
    SetInputXRes(inputRes);
    SetInputYRes(inputRes);
  }
  using TkvCustomDocumentEngine::SetCapabilities;
  // The current page's items in list order.
  const TList<TkvDocumentItem>& PageItems() const { return CurrentPageItem()->DocumentItems(); }
};

class ProcessorHarness {
public:
  explicit ProcessorHarness(int inputRes = 96) : FEngine(inputRes) {}

  TestEngine& Engine() { return FEngine; }
  // Starts the document (once) and a new processor on its current page. Capabilities and items
  // to render must be set before.
  TkvMetafileProcessor& NewProcessor(double startX = 0, double startY = 0);
  TkvMetafileProcessor& Processor() { return *FProcessor; }

  // Plays the records, after a header, as one metafile (no EOF record unless given).
  void Play(std::vector<RecordBuilder> records);
  // The header record Play puts first.
  void SetHeader(RecordBuilder header) { FHeader = std::move(header); }

  const TList<TkvDocumentItem>& Items() { return FEngine.PageItems(); }
  template <typename T>
  T& Item(std::size_t index) {
    auto* item = dynamic_cast<T*>(Items().at(index));
    if (!item) throw std::runtime_error("item of another class");
    return *item;
  }

private:
  TestEngine FEngine;
  std::unique_ptr<TkvMetafileProcessor> FProcessor;
  RecordBuilder FHeader = HeaderRecord();
  double FStartX = 0;
  double FStartY = 0;
};

}  // namespace metafile_test
