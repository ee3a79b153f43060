#pragma once
// Runs the processor over records on a fresh engine page and gives the items it appended.

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/kvCstPlnEng.h"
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

  // The bytes of a metafile of the header and the records.
  std::vector<std::uint8_t> File(std::vector<RecordBuilder> records);
  // Plays the records, after a header, as one metafile; the run ends with an EOF item.
  void Play(std::vector<RecordBuilder> records) { PlayFile(File(std::move(records))); }
  void PlayFile(const std::vector<std::uint8_t>& file);
  // Hands the records to the processor one by one, outside a run (no start offset, no EOF).
  void Feed(std::vector<RecordBuilder> records);
  // The header record Play puts first.
  void SetHeader(RecordBuilder header) { FHeader = std::move(header); }

  // The page's items without the EOF item that ends a run.
  TList<TkvDocumentItem> Items();
  const TList<TkvDocumentItem>& AllItems() { return FEngine.PageItems(); }
  template <typename T>
  T& Item(std::size_t index) {
    auto* item = dynamic_cast<T*>(AllItems().at(index));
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
