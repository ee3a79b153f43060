#pragma once
// The font program of an installed face, as the desktop platform's font-data query delivers it:
// fontconfig picks the file for a family and style; a face from a collection comes with the whole
// collection file and the index fontconfig chose in it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Unicode.h"

namespace seitenwerk {

struct TFontFileLocation {
  std::string FileName;  // empty when no scalable sfnt face matches
  int FaceIndex = 0;     // index of the face inside a collection file
};

struct TFontFileData {
  std::vector<std::uint8_t> Bytes;  // empty when the face has no TrueType program
  bool IsCollection = false;        // Bytes is a whole TrueType collection ("ttcf")
  int FaceIndex = 0;
};

// fontconfig's best match for the family and style; a family that is not installed falls back
// through fontconfig's substitution rules (Arial -> Liberation Sans).
TFontFileLocation MatchFontFile(const WideString& family, bool bold, bool italic);

// The bytes of the matched file. Raises EFOpenError / EReadError when the file cannot be read.
TFontFileData GetFontFileData(const WideString& family, bool bold, bool italic);

}  // namespace seitenwerk
