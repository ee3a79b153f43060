#include "tests/metafile/ProcessorHarness.h"

namespace metafile_test {

TkvMetafileProcessor& ProcessorHarness::NewProcessor(double startX, double startY) {
  if (!FEngine.IsDocumentStarted()) FEngine.BeginDoc();
  FProcessor = std::make_unique<TkvMetafileProcessor>(FEngine);
  FProcessor->FCombineCharsToSentence = true;
  FStartX = startX;
  FStartY = startY;
  return *FProcessor;
}

std::vector<std::uint8_t> ProcessorHarness::File(std::vector<RecordBuilder> records) {
  std::vector<std::uint8_t> file = FHeader.Bytes();
  for (RecordBuilder& r : records) {
    const auto& bytes = r.Bytes();
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

void ProcessorHarness::PlayFile(const std::vector<std::uint8_t>& file) {
  if (!FProcessor) NewProcessor();
  FProcessor->Execute(file, FStartX, FStartY);
}

void ProcessorHarness::Feed(std::vector<RecordBuilder> records) {
  if (!FProcessor) NewProcessor();
  for (RecordBuilder& r : records) {
    const auto& bytes = r.Bytes();
    FProcessor->HandleRecord(TEmfRecord(TByteView(bytes.data(), bytes.size()), 0, 0));
  }
}

TList<TkvDocumentItem> ProcessorHarness::Items() {
  TList<TkvDocumentItem> items = AllItems();
  if (!items.empty() && dynamic_cast<TkvEOFItem*>(items.back())) items.pop_back();
  return items;
}

}  // namespace metafile_test
