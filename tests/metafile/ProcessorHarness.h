#pragma once
// Runs the processor over metafiles written with the EMF writer, on a fresh engine page, and
// gives the items it appended.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/kvCstPlnEng.h"
#include "metafile/kvMetafileProcessor.h"
#include "platform/metafile/EmfWriter.h"

namespace seitenwerk {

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
  using TkvCustomDocumentEngine::ImageResourceCount;
  // The current page's items in list order.
  const TList<TkvDocumentItem>& PageItems() const { return CurrentPageItem()->DocumentItems(); }
};

class ProcessorHarness {
public:
  explicit ProcessorHarness(int inputRes = 96) : FEngine(inputRes) {}

  TestEngine& Engine() { return FEngine; }
  // Starts the document (once) and a new processor on its current page. Items to render must be
  // set before.
  TkvMetafileProcessor& NewProcessor(double startX = 0, double startY = 0);
  TkvMetafileProcessor& Processor() { return *FProcessor; }

  // A metafile drawn on the EMF writer.
  std::vector<std::uint8_t> File(const std::function<void(TEmfWriter&)>& draw);
  // A metafile of the records, in order, written with the EMF writer.
  std::vector<std::uint8_t> File(const std::vector<TEmfRecordBuilder>& records);
  // Plays a metafile in one run, which ends with an EOF item.
  void Draw(const std::function<void(TEmfWriter&)>& draw) { PlayFile(File(draw)); }
  void Play(const std::vector<TEmfRecordBuilder>& records) { PlayFile(File(records)); }
  void PlayFile(const std::vector<std::uint8_t>& file);
  // Hands the records to the processor one by one, outside a run (no start offset, no EOF).
  void Feed(const std::vector<TEmfRecordBuilder>& records);
  // The reference device the header of the next File names, in pixels and millimetres.
  void SetReferenceDevice(TSize pixels, TSize millimetres) { FDevice = {pixels, millimetres}; }
  // The frame (0.01 mm) the header of the next File names.
  void SetFrame(TRect frame) { FFrame = frame; }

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
  std::optional<std::pair<TSize, TSize>> FDevice;
  TRect FFrame = Rect(0, 0, 2645, 2645);
  double FStartX = 0;
  double FStartY = 0;
};

}  // namespace metafile_test

}  // namespace seitenwerk
