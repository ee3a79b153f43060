#pragma once
// Reads an enhanced metafile from bytes: the header, then the records in file order. Every record
// is checked against the file before a handler sees it (size at least 8, a multiple of 4, inside
// the file); a corrupt or truncated file yields the sound records before the fault and an error
// text that says where the stream broke.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/base/Geometry.h"
#include "platform/base/Unicode.h"
#include "platform/metafile/EmfRecords.h"

namespace seitenwerk {

struct TEmfHeader {
  TRect Bounds;          // device units, inclusive
  TRect Frame;           // 0.01 mm, inclusive
  std::uint32_t Signature = 0;
  std::uint32_t Version = 0;
  std::uint32_t Bytes = 0;    // file size claimed by the header
  std::uint32_t Records = 0;  // record count claimed by the header
  std::uint16_t Handles = 0;
  std::uint32_t PalEntries = 0;
  TSize Device;          // reference device in pixels
  TSize Millimeters;     // reference device in millimetres
  bool HasMicrometers = false;
  TSize Micrometers;
  WideString Description;
  std::uint32_t HeaderSize = 0;
};

// What an enumeration ended with.
struct TEmfEnumeration {
  std::size_t Records = 0;  // records handed to the handler, the header included
  bool ReachedEof = false;  // the EOF record was handed over
  std::string Error;        // empty when the stream was sound up to its EOF record
  bool Complete() const { return ReachedEof && Error.empty(); }
};

class TEmfReader {
public:
  // Parses and checks the header; raises EMetafileError when the bytes are no enhanced metafile.
  // The bytes must outlive the reader.
  explicit TEmfReader(std::span<const std::uint8_t> data);

  const TEmfHeader& Header() const { return FHeader; }
  std::span<const std::uint8_t> Data() const { return FData.Span(); }

  // Hands every sound record, the header first, to handler in file order and stops after EOF.
  // A fault in the record stream stops the walk and is reported in the result. An exception
  // raised by the handler (an EMetafileError from a record view, say) propagates to the caller.
  TEmfEnumeration Enumerate(const std::function<void(const TEmfRecord&)>& handler) const;

private:
  TByteView FData;
  TEmfHeader FHeader;
};

// True when bytes begin like an enhanced metafile (header record type and signature).
bool IsEnhancedMetafile(std::span<const std::uint8_t> data);

}  // namespace seitenwerk
