/*
 * Bounds checks for record views: Sub and the header's field readers go through Require, which
 * throws before bytes outside the record are read.
 */
#include "platform/EmfRecords.h"

TByteView TEmfRecord::Sub(std::size_t offset, std::size_t count) const {
  Require(offset, count, "data");
  return FBytes.Sub(offset, count);
}

void TEmfRecord::Require(std::size_t offset, std::size_t count, const char* what) const {
  if (FBytes.Contains(offset, count)) return;
  // Type() reads FBytes directly instead of through Field, so building this message cannot call
  // Require again and recurse.
  throw EMetafileError("EMF record " + std::to_string(FIndex) + " (type " + std::to_string(Type()) + ", " +
                       std::to_string(Size()) + " bytes at file offset " + std::to_string(FFileOffset) + "): " +
                       what + " of " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                       " lies outside the record");
}
