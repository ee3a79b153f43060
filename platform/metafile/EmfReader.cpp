/*
 * Reads an enhanced metafile in two stages. The constructor checks and decodes the header record
 * and throws EMetafileError if it is unusable. Enumerate then walks the records from byte 0,
 * header included, and passes each to a handler. Damage found on that walk is reported in the
 * result instead of thrown, so a caller keeps the records delivered before it.
 */
#include "platform/metafile/EmfReader.h"

#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {

constexpr std::size_t kBaseHeaderSize = 88;     // up to szlMillimeters
// The micrometre size takes 8 bytes from offset 100, so it ends at 108.
constexpr std::size_t kHeaderWithMicrometers = 108;

}  // namespace

// Answers without throwing. It does not check the header's size field, so the constructor can
// still refuse data accepted here.
bool IsEnhancedMetafile(std::span<const std::uint8_t> data) {
  const TByteView bytes(data);
  return bytes.Contains(0, kBaseHeaderSize) && bytes.U32(0) == EMR_HEADER && bytes.U32(40) == ENHMETA_SIGNATURE;
}

TEmfReader::TEmfReader(std::span<const std::uint8_t> data) : FData(data) {
  if (!FData.Contains(0, kBaseHeaderSize)) throw EMetafileError("EMF file too short for its header");
  if (FData.U32(0) != EMR_HEADER) throw EMetafileError("EMF file does not begin with a header record");
  if (FData.U32(40) != ENHMETA_SIGNATURE) throw EMetafileError("EMF header has no EMF signature");
  const std::uint32_t size = FData.U32(4);
  // The lower bound keeps the fixed fields read below inside the header record.
  if (size < kBaseHeaderSize || size % 4 != 0 || size > FData.Size())
    throw EMetafileError("EMF header record has an invalid size of " + std::to_string(size) + " bytes");

  const TEmfRecord header(FData.Sub(0, size), 0, 0);
  FHeader.HeaderSize = size;
  FHeader.Bounds = header.RectL(8);
  FHeader.Frame = header.RectL(24);
  FHeader.Signature = header.U32(40);
  FHeader.Version = header.U32(44);
  FHeader.Bytes = header.U32(48);
  FHeader.Records = header.U32(52);
  FHeader.Handles = header.U16(56);
  FHeader.PalEntries = header.U32(68);
  FHeader.Device = header.SizeL(72);
  FHeader.Millimeters = header.SizeL(80);

  // The optional header extensions exist only where the description does not overlap them.
  const std::uint32_t descriptionChars = header.U32(60);
  const std::uint32_t descriptionOffset = header.U32(64);
  const bool noDescription = descriptionChars == 0 || descriptionOffset == 0;
  // With a description at offset 88 in a 120-byte header, bytes 100 to 107 belong to the text, so
  // no micrometre size is read.
  if (size >= kHeaderWithMicrometers && (noDescription || descriptionOffset >= kHeaderWithMicrometers)) {
    FHeader.HasMicrometers = true;
    FHeader.Micrometers = header.SizeL(100);
  }
  // A description that does not fit in the header record is left out rather than refused: it
  // is informative text, and files with a bad offset still draw.
  if (!noDescription && header.Bytes().ContainsArray(descriptionOffset, descriptionChars, 2)) {
    // The count was checked against the header record just before, so a huge value cannot cause a
    // huge allocation.
    FHeader.Description.reserve(descriptionChars);
    for (std::uint32_t i = 0; i < descriptionChars; ++i)
      FHeader.Description.push_back(static_cast<char16_t>(header.U16(descriptionOffset + 2 * i)));
  }
}

TEmfEnumeration TEmfReader::Enumerate(const std::function<void(const TEmfRecord&)>& handler) const {
  TEmfEnumeration result;
  std::size_t offset = 0;
  const std::size_t end = FData.Size();
  while (true) {
    const std::string where = "EMF record " + std::to_string(result.Records) + " at byte " + std::to_string(offset);
    // Only a file without an EOF record gets here, since that record leaves the loop below.
    if (offset == end) {
      result.Error = "EMF file ends after " + std::to_string(result.Records) + " records without an EOF record";
      break;
    }
    if (!FData.Contains(offset, 8)) {
      result.Error = where + ": truncated record (" + std::to_string(end - offset) + " bytes left)";
      break;
    }
    const std::uint32_t type = FData.U32(offset);
    const std::uint32_t size = FData.U32(offset + 4);
    // A size of 0 would keep the walk at the same offset forever.
    if (size < 8 || size % 4 != 0) {
      result.Error = where + " (type " + std::to_string(type) + "): invalid record size " + std::to_string(size);
      break;
    }
    if (!FData.Contains(offset, size)) {
      result.Error = where + " (type " + std::to_string(type) + "): record of " + std::to_string(size) +
                     " bytes runs past the end of the file (" + std::to_string(end - offset) + " bytes left)";
      break;
    }
    if (result.Records > 0 && type == EMR_HEADER) {
      result.Error = where + ": a second header record";
      break;
    }
    handler(TEmfRecord(FData.Sub(offset, size), result.Records, offset));
    // Counted before the EOF test, so the total includes the EOF record; bytes after it are not
    // looked at.
    ++result.Records;
    offset += size;
    if (type == EMR_EOF) {
      result.ReachedEof = true;
      break;
    }
  }
  return result;
}

}  // namespace seitenwerk
