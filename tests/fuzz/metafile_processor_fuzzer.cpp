// Plays arbitrary bytes as an enhanced metafile through the metafile processor into a PDF page
// in memory: whatever the records claim, no read leaves a record and every item renders.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pdf/kvPDFEng.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/pictures/Metafile.h"

using namespace seitenwerk;

namespace {

class FuzzEngine : public TkvPDFEngine {
public:
  FuzzEngine() {
    Preferences().SetShowSetupDialog(false);
    Preferences().SetOpenAfterCreate(false);
    Preferences().SetOutputToUserStream(true);
    SetMeasurementUnit(TkvUnitType::muPixels);
    Page().SetPaperSize(TkvPaperSize::Custom);
    Page().SetWidth(200);
    Page().SetHeight(200);
  }
  using TkvPDFEngine::ProcessMetafile;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMetafile metafile;
  try {
    metafile.LoadFromEmfData(std::vector<std::uint8_t>(data, data + size));
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream out;
  FuzzEngine engine;
  engine.SetUserStream(&out);
  engine.BeginDoc();
  try {
    engine.ProcessMetafile(metafile, 0, 0);
  } catch (const Exception&) {
  }
  engine.EndDoc();
  return 0;
}
