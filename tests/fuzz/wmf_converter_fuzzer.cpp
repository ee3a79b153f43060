// Converts arbitrary bytes as a Windows metafile; whatever converts must be a sound EMF.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/Exceptions.h"
#include "platform/metafile/EmfReader.h"
#include "platform/metafile/WmfConverter.h"

using namespace seitenwerk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const TWmfConversion result = ConvertWmfToEmf(std::span<const std::uint8_t>(data, size));
    if (!TEmfReader(result.Emf).Enumerate([](const TEmfRecord&) {}).Complete()) __builtin_trap();
  } catch (const EMetafileError&) {
  }
  return 0;
}
