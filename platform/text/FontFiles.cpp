#include "platform/text/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#include "platform/base/Streams.h"

namespace seitenwerk {

namespace {
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}
}  // namespace

TFontFileLocation MatchFontFile(const WideString& family, bool bold, bool italic) {
  PatternPtr pattern(FcPatternCreate());
  const std::string name = WideToUtf8(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  TFontFileLocation location;
  if (!match || result != FcResultMatch) return location;
  // Only sfnt files carry a TrueType program; Type 1 and bare CFF faces have none to give.
  if (PatternString(match.get(), FC_FONTFORMAT) != "TrueType") return location;
  location.FileName = PatternString(match.get(), FC_FILE);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
    location.FaceIndex = index & 0xFFFF;  // the high bits name an instance of a variable font
  return location;
}

TFontFileData GetFontFileData(const WideString& family, bool bold, bool italic) {
  const TFontFileLocation location = MatchFontFile(family, bold, italic);
  TFontFileData data;
  if (location.FileName.empty()) return data;
  data.Bytes = ReadFileBytes(location.FileName);
  data.IsCollection = data.Bytes.size() >= 4 && std::memcmp(data.Bytes.data(), "ttcf", 4) == 0;
  data.FaceIndex = location.FaceIndex;
  return data;
}

}  // namespace seitenwerk
