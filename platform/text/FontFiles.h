#pragma once
// The font program of an installed face, as the desktop platform's font-data query delivers it:
// fontconfig picks the file for a family and style; a face from a collection comes with the whole
// collection file and the index fontconfig chose in it. Installed files are mapped read-only once
// per process and shared by every engine and thread; the mappings stay until the program ends.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Unicode.h"

namespace seitenwerk {

struct TFontFileLocation {
  std::string FileName;  // empty when no scalable sfnt face matches
  int FaceIndex = 0;     // index of the face inside a collection file
  auto operator<=>(const TFontFileLocation&) const = default;
};

// Read-only font bytes whose copies share one buffer: the process's mapping of an installed file,
// or bytes handed over by a caller (a font that does not come from the system).
class TFontFileBytes {
public:
  TFontFileBytes() = default;
  TFontFileBytes(std::vector<std::uint8_t> bytes);  // NOLINT: bytes convert implicitly
  TFontFileBytes(std::shared_ptr<const void> holder, std::span<const std::uint8_t> bytes)
      : FHolder(std::move(holder)), FBytes(bytes) {}

  const std::uint8_t* data() const { return FBytes.data(); }
  std::size_t size() const { return FBytes.size(); }
  bool empty() const { return FBytes.empty(); }
  const std::uint8_t* begin() const { return FBytes.data(); }
  const std::uint8_t* end() const { return FBytes.data() + FBytes.size(); }
  operator std::span<const std::uint8_t>() const { return FBytes; }  // NOLINT

  friend bool operator==(const TFontFileBytes& a, const std::vector<std::uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  std::shared_ptr<const void> FHolder;  // keeps FBytes alive
  std::span<const std::uint8_t> FBytes;
};

struct TFontFileData {
  TFontFileBytes Bytes;             // empty when the face has no TrueType program
  bool IsCollection = false;        // Bytes is a whole TrueType collection ("ttcf")
  int FaceIndex = 0;
};

// fontconfig's best match for the family and style; a family that is not installed falls back
// through fontconfig's substitution rules (Arial -> Liberation Sans). Kept with the font answers
// (FontAnswers.h).
TFontFileLocation MatchFontFile(const WideString& family, bool bold, bool italic);

// The whole file, mapped on first use and then shared. Raises EFOpenError when the file cannot
// be opened or is no regular file, EReadError when it cannot be mapped.
TFontFileBytes MappedFontFile(const std::string& fileName);

// The bytes of the matched file. Raises EFOpenError / EReadError when the file cannot be read.
TFontFileData GetFontFileData(const WideString& family, bool bold, bool italic);

}  // namespace seitenwerk
