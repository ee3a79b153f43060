// Reads arbitrary bytes as an enhanced metafile: the header, every record through the views a
// handler would use, and a replay of the sound part into a metafile canvas.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/EmfWriter.h"
#include "platform/metafile/MetafilePlayback.h"
#include "platform/pictures/Metafile.h"
#include "tests/support/EmfRecordViews.h"

using namespace seitenwerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const TEmfReader reader(bytes);
    reader.Enumerate([](const TEmfRecord& r) {
      (void)testing_support::ReadThroughViews(r);
    });
    TEmfWriter writer;
    PlayMetafileInto(writer, bytes, {100, 100}, Rect(0, 0, 100, 100));
    const std::vector<std::uint8_t> replayed = writer.Finish(Rect(0, 0, 2645, 2645));
    // What the writer produced is always sound.
    if (!TEmfReader(replayed).Enumerate([](const TEmfRecord&) {}).Complete()) __builtin_trap();
  } catch (const EMetafileError&) {
  }
  return 0;
}
