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

void ProcessorHarness::Play(std::vector<RecordBuilder> records) {
  if (!FProcessor) NewProcessor();
  std::vector<std::uint8_t> file = FHeader.Bytes();
  for (RecordBuilder& r : records) {
    const auto& bytes = r.Bytes();
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  FProcessor->Execute(file, FStartX, FStartY);
}

}  // namespace metafile_test
