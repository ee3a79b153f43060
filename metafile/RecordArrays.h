#pragma once
// Arrays inside a record whose counts come from the record itself: only the elements the record
// really holds are read.

#include <cstddef>
#include <cstdint>

#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

// How many elements of elementSize bytes from offset on lie inside the record, at most wanted.
inline std::size_t FittingCount(const TEmfRecord& r, std::size_t offset, std::size_t elementSize,
                                std::uint64_t wanted) {
  const std::size_t size = r.Bytes().Size();
  if (offset > size || elementSize == 0) return 0;
  const std::uint64_t room = (size - offset) / elementSize;
  return static_cast<std::size_t>(wanted < room ? wanted : room);
}

}  // namespace seitenwerk
