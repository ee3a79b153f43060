#include "platform/text/FontFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/Exceptions.h"
#include "platform/text/FontAnswers.h"
#include "platform/text/Fontconfig.h"

namespace seitenwerk {

namespace {
// Called in a fontconfig session.
TFontFileLocation MatchWithFontconfig(const std::string& name, bool bold, bool italic) {
  TFcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  TFcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  TFontFileLocation location;
  if (!match || result != FcResultMatch) return location;
  // Only sfnt files carry a TrueType program; Type 1 and bare CFF faces have none to give.
  if (FcPatternText(match.get(), FC_FONTFORMAT) != "TrueType") return location;
  location.FileName = FcPatternText(match.get(), FC_FILE);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
    location.FaceIndex = index & 0xFFFF;  // the high bits name an instance of a variable font
  return location;
}

// A whole file mapped read-only; unmapped with its last holder.
class TMappedFile {
public:
  explicit TMappedFile(const std::string& fileName) {
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(handle);
      throw EFOpenError("Cannot open file \"" + fileName + "\". Not a regular file");
    }
    FSize = static_cast<std::size_t>(status.st_size);
    if (FSize > 0) {
      void* address = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, handle, 0);
      const int error = errno;
      ::close(handle);
      if (address == MAP_FAILED)
        throw EReadError("Cannot map file \"" + fileName + "\". " + std::strerror(error));
      FAddress = address;
    } else {
      ::close(handle);
    }
  }
  ~TMappedFile() {
    if (FAddress) ::munmap(FAddress, FSize);
  }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {static_cast<const std::uint8_t*>(FAddress), FAddress ? FSize : 0}; }

private:
  void* FAddress = nullptr;
  std::size_t FSize = 0;
};
}  // namespace

TFontFileBytes::TFontFileBytes(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  FBytes = *owned;
  FHolder = std::move(owned);
}

TFontFileBytes MappedFontFile(const std::string& fileName) {
  // Installed fonts do not change while the program runs; every font object of every document
  // reads the same few files, most of which it touches only in a few tables.
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<const TMappedFile>> files;
  std::lock_guard lock(guard);
  auto& slot = files[fileName];
  if (!slot) {
    try {
      slot = std::make_shared<const TMappedFile>(fileName);
    } catch (...) {
      files.erase(fileName);
      throw;
    }
  }
  return TFontFileBytes(slot, slot->Bytes());
}

TFontFileLocation MatchFontFile(const WideString& family, bool bold, bool italic) {
  // Every font object of every document asks again.
  const TFaceMatchQuestion question{WideToUtf8(family), bold, italic};
  return FontAnswers().FontconfigAnswer(&TFontAnswerSet::Matches, question,
                                        [&] { return MatchWithFontconfig(question.Family, bold, italic); });
}

TFontFileData GetFontFileData(const WideString& family, bool bold, bool italic) {
  const TFontFileLocation location = MatchFontFile(family, bold, italic);
  TFontFileData data;
  if (location.FileName.empty()) return data;
  data.Bytes = MappedFontFile(location.FileName);
  data.IsCollection = data.Bytes.size() >= 4 && std::memcmp(data.Bytes.data(), "ttcf", 4) == 0;
  data.FaceIndex = location.FaceIndex;
  return data;
}

}  // namespace seitenwerk
