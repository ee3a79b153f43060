/*
 * Writes test metafiles and plays them through the processor, either as whole files or record by
 * record. Both ways create a processor on first use and keep it, so later calls continue with its
 * state until NewProcessor replaces it.
 */
#include "tests/metafile/ProcessorHarness.h"

#include <cstring>

namespace seitenwerk {

namespace metafile_test {

TkvMetafileProcessor& ProcessorHarness::NewProcessor(double startX, double startY) {
  if (!FEngine.IsDocumentStarted()) FEngine.BeginDoc();
  FProcessor = std::make_unique<TkvMetafileProcessor>(FEngine);
  FProcessor->FCombineCharsToSentence = true;
  FStartX = startX;
  FStartY = startY;
  return *FProcessor;
}

std::vector<std::uint8_t> ProcessorHarness::File(const std::function<void(TEmfWriter&)>& draw) {
  TEmfWriter writer;
  draw(writer);
  std::vector<std::uint8_t> file = writer.Finish(FFrame);
  if (FDevice) {
    const std::int32_t fields[] = {FDevice->first.cx, FDevice->first.cy, FDevice->second.cx, FDevice->second.cy};
    // The writer has no part in this: the finished header is overwritten in place, four 32-bit
    // fields from byte 72.
    std::memcpy(file.data() + 72, fields, sizeof fields);  // szlDevice, szlMillimeters
  }
  return file;
}

std::vector<std::uint8_t> ProcessorHarness::File(const std::vector<TEmfRecordBuilder>& records) {
  return File([&](TEmfWriter& w) {
    // Adds a copy, so the caller's list can be played again.
    for (const TEmfRecordBuilder& r : records) w.Add(TEmfRecordBuilder(r));
  });
}

void ProcessorHarness::PlayFile(const std::vector<std::uint8_t>& file) {
  if (!FProcessor) NewProcessor();
  FProcessor->Execute(file, FStartX, FStartY);
}

void ProcessorHarness::Feed(const std::vector<TEmfRecordBuilder>& records) {
  if (!FProcessor) NewProcessor();
  for (const TEmfRecordBuilder& r : records) {
    // Must outlive the call below, which gets only a view of these bytes.
    const std::vector<std::uint8_t> bytes = TEmfRecordBuilder(r).Finish();
    FProcessor->HandleRecord(TEmfRecord(TByteView(bytes.data(), bytes.size()), 0, 0));
  }
}

TList<TkvDocumentItem> ProcessorHarness::Items() {
  TList<TkvDocumentItem> items = AllItems();
  // Removes the item from the copied list only.
  if (!items.empty() && dynamic_cast<TkvEOFItem*>(items.back())) items.pop_back();
  return items;
}

}  // namespace metafile_test

}  // namespace seitenwerk
