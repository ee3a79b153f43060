/*
 * Turns a stamp and its font answers into one block of bytes and back, and keeps that block in a
 * file. The block is a magic text, a format version, the stamp, the answer tables and a CRC-32 of
 * everything before it. Writing and reading go through the same fields in the same order, so the
 * Write and Read functions must change together, along with the format version. Damage found while
 * reading is thrown as TDamaged and ends as an empty result. A file is written under a temporary
 * name and renamed into place, so a reader meets a whole file.
 */
#include "platform/text/FontAnswersFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace seitenwerk {

// TReader::Wide copies UTF-16 units straight from the file's bytes; the other numbers are put
// together by shifts and would read right on either byte order.
static_assert(std::endian::native == std::endian::little, "little-endian host expected");

namespace {
constexpr std::string_view kMagic = "Seitenwerk font answers\n";
// Raised whenever the meaning or the layout of an answer changes: a file of another version is
// rebuilt, never read.
constexpr std::uint32_t kFormatVersion = 2;
// Far beyond what any font set yields; anything larger is not one of ours.
constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;
constexpr std::uint32_t kMaxFaceIndex = 0xFFFF;
constexpr std::uint32_t kMaxCharacter = 0x10FFFF;
// 1/64 pixel; the font system measures at most 16384 pixels to the em.
constexpr std::uint32_t kMaxEmSize = 16384 * 64;

std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
  // With a null buffer crc32 returns its starting value.
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes at most 4 GiB at a time; our files stay far below.
  return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Little-endian, lengths before their items.
class TWriter {
public:
  void U8(std::uint8_t value) { FBytes.push_back(value); }
  void Bool(bool value) { U8(value ? 1 : 0); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  // Lowest byte first: 2 is written as 02 00 00 00.
  void U32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>(value >> shift));
  }
  void I64(std::int64_t value) {
    // Shifting the unsigned bits keeps negative times intact; TReader::I64 casts the same bits
    // back.
    const auto bits = static_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) U8(static_cast<std::uint8_t>(bits >> shift));
  }
  // Counts take 32 bits in the file, so a larger one would lose its upper half.
  void Count(std::size_t count) { U32(static_cast<std::uint32_t>(count)); }
  void Text(std::string_view text) {
    Count(text.size());
    FBytes.insert(FBytes.end(), text.begin(), text.end());
  }
  void Wide(const WideString& text) {
    // The count is in units, not bytes: a name of two units takes 4 + 2 * 2 = 8 bytes.
    Count(text.size());
    for (const char16_t unit : text) U16(unit);
  }
  void Location(const TFontFileLocation& location) {
    Text(location.FileName);
    U32(static_cast<std::uint32_t>(location.FaceIndex));
  }
  std::vector<std::uint8_t>& Bytes() { return FBytes; }

private:
  std::vector<std::uint8_t> FBytes;
};

// Thrown by TReader and the Read functions, and caught in DecodeFontAnswers: it does not leave
// this file.
struct TDamaged {};

// Reads what TWriter wrote, from bytes it does not own, which must outlive it. Each read is
// checked against the bytes left before the position moves; a failed check throws TDamaged.
class TReader {
public:
  explicit TReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  bool AtEnd() const { return FPosition == FBytes.size(); }
  std::uint8_t U8() {
    Need(1);
    return FBytes[FPosition++];
  }
  bool Bool() {
    const std::uint8_t value = U8();
    // TWriter writes only 0 and 1.
    if (value > 1) throw TDamaged{};
    return value == 1;
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Little(4)); }
  std::int64_t I64() { return static_cast<std::int64_t>(Little(8)); }
  // A count of items that take at least `itemSize` bytes each: more than the rest of the file
  // can hold is damage.
  std::size_t Count(std::size_t itemSize) {
    const std::uint32_t count = U32();
    // Dividing the rest avoids the overflow that multiplying the count could bring: with 100 bytes
    // left and items of 21 bytes, 4 pass and 5 do not. It also bounds what callers allocate from a
    // count.
    if (count > Left() / itemSize) throw TDamaged{};
    return count;
  }
  std::string Text() {
    const std::size_t length = Count(1);
    const std::string text(reinterpret_cast<const char*>(FBytes.data() + FPosition), length);
    FPosition += length;
    // A name with a NUL in it would name another file than it says.
    if (text.find('\0') != std::string::npos) throw TDamaged{};
    return text;
  }
  WideString Wide() {
    const std::size_t length = Count(2);  // checks the bytes of every unit at once
    // Little-endian units on a little-endian host: a plain copy.
    WideString text(length, u'\0');
    std::memcpy(text.data(), FBytes.data() + FPosition, 2 * length);
    FPosition += 2 * length;
    return text;
  }
  TFontFileLocation Location() {
    TFontFileLocation location{Text()};
    const std::uint32_t index = U32();
    // An empty file name passes, but any other must be absolute, so that it does not depend on the
    // current folder. The index limit makes the cast to int below exact.
    if ((!location.FileName.empty() && location.FileName.front() != '/') || index > kMaxFaceIndex) throw TDamaged{};
    location.FaceIndex = static_cast<int>(index);
    return location;
  }
  // Public for the advances, whose number is not stored and so does not pass through Count.
  void Need(std::size_t count) const {
    if (count > Left()) throw TDamaged{};
  }

private:
  // Cannot wrap below zero, since the position moves only over bytes already checked.
  std::size_t Left() const { return FBytes.size() - FPosition; }
  // A little-endian number of `size` bytes, checked once.
  std::uint64_t Little(std::size_t size) {
    Need(size);
    std::uint64_t value = 0;
    // Goes from the last byte to the first: 34 12 gives 0x12, then 0x1234.
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | FBytes[FPosition + i];
    FPosition += size;
    return value;
  }

  std::span<const std::uint8_t> FBytes;
  std::size_t FPosition = 0;
};

// The smallest encodings of the items, for the checks of counts.
constexpr std::size_t kTextSize = 4;
// An empty file name's length and the face index: 8 bytes.
constexpr std::size_t kLocationSize = kTextSize + 4;

// ReadStamp mirrors this order field by field.
void WriteStamp(TWriter& out, const TFontconfigStamp& stamp) {
  out.U32(static_cast<std::uint32_t>(stamp.FontconfigVersion));
  out.Count(stamp.Environment.size());
  for (const auto& [name, value] : stamp.Environment) {
    out.Text(name);
    out.Text(value);
  }
  out.Count(stamp.Paths.size());
  for (const TStampedPath& path : stamp.Paths) {
    out.Text(path.Path);
    out.Bool(path.Exists);
    out.I64(path.Seconds);
    out.I64(path.Nanoseconds);
  }
}

TFontconfigStamp ReadStamp(TReader& in) {
  TFontconfigStamp stamp;
  stamp.FontconfigVersion = static_cast<int>(in.U32());
  // The count is read once, when the loop starts. A pair takes at least two empty texts, 8 bytes.
  for (std::size_t n = in.Count(2 * kTextSize); n > 0; --n) {
    // Read in a statement of its own: as two arguments of one call, name and value could be read
    // in either order.
    std::string name = in.Text();
    stamp.Environment.emplace_back(std::move(name), in.Text());
  }
  // 17 is the flag's one byte and two times of 8 bytes each.
  stamp.Paths.resize(in.Count(kTextSize + 17));
  for (TStampedPath& path : stamp.Paths) {
    path.Path = in.Text();
    path.Exists = in.Bool();
    path.Seconds = in.I64();
    path.Nanoseconds = in.I64();
  }
  return stamp;
}

// The tables follow one another without tags, so their order here is the only thing that tells
// ReadAnswers which one it is in. Maps iterate by ascending key, so equal sets give equal bytes.
void WriteAnswers(TWriter& out, const TFontAnswerSet& answers) {
  out.Count(answers.Matches.size());
  for (const auto& [question, location] : answers.Matches) {
    out.Text(question.Family);
    out.Bool(question.Bold);
    out.Bool(question.Italic);
    out.Location(location);
  }
  out.Count(answers.FamilyFaces.size());
  for (const auto& [family, faces] : answers.FamilyFaces) {
    out.Text(family);
    out.Count(faces.size());
    for (const TFontFileLocation& face : faces) out.Location(face);
  }
  out.Count(answers.FamilyCharsets.size());
  for (const auto& [family, charsets] : answers.FamilyCharsets) {
    out.Wide(family);
    out.Count(charsets.size());
    for (const TFontCharset charset : charsets) out.U8(charset);
  }
  out.Count(answers.FamilyLists.size());
  for (const auto& [list, families] : answers.FamilyLists) {
    // The enumerator's number goes into the file: renumbering TFamilyList changes what existing
    // files mean.
    out.U8(static_cast<std::uint8_t>(list));
    out.Count(families.size());
    for (const WideString& family : families) out.Wide(family);
  }
  out.Count(answers.CoverageFamilies.size());
  for (const auto& [question, family] : answers.CoverageFamilies) {
    out.Wide(question.Family);
    out.Bool(question.Bold);
    out.Bool(question.Italic);
    out.Count(question.Characters.size());
    for (const char32_t character : question.Characters) out.U32(character);
    out.Wide(family);
  }
  out.Count(answers.CodePageFaces.size());
  for (const auto& [question, face] : answers.CodePageFaces) {
    out.Wide(question.Family);
    out.Bool(question.Bold);
    out.Bool(question.Italic);
    out.U32(question.CodePages);
    out.U16(question.Character);
    out.Wide(face);
  }
  out.Count(answers.HintedAdvances.size());
  for (const auto& [question, advances] : answers.HintedAdvances) {
    out.Location(question.Face);
    out.U32(static_cast<std::uint32_t>(question.EmSize));
    out.U16(question.First);
    out.U16(question.Last);
    out.U32(question.FreeTypeVersion);
    // The range gives the count.
    for (const int advance : advances) out.U32(static_cast<std::uint32_t>(advance));
  }
}

// The file holds each table in its order, so every entry goes in at the end (a file out of order
// still reads right, only slower).
TFontAnswerSet ReadAnswers(TReader& in) {
  TFontAnswerSet answers;
  // The smallest entry is an empty family, two flags and a location: 4 + 2 + 8 = 14 bytes. The
  // sums in the loops below are built the same way and must follow the layout.
  for (std::size_t n = in.Count(kTextSize + 2 + kLocationSize); n > 0; --n) {
    TFaceMatchQuestion question{in.Text()};
    question.Bold = in.Bool();
    question.Italic = in.Bool();
    // The end is only a hint: the map still sorts the key in where it belongs, and of two equal
    // keys the first stands.
    answers.Matches.emplace_hint(answers.Matches.end(), std::move(question), in.Location());
  }
  for (std::size_t n = in.Count(kTextSize + 4); n > 0; --n) {
    std::string family = in.Text();
    std::vector<TFontFileLocation> faces(in.Count(kLocationSize));
    for (TFontFileLocation& face : faces) face = in.Location();
    answers.FamilyFaces.emplace_hint(answers.FamilyFaces.end(), std::move(family), std::move(faces));
  }
  for (std::size_t n = in.Count(kTextSize + 4); n > 0; --n) {
    WideString family = in.Wide();
    std::vector<TFontCharset> charsets(in.Count(1));
    for (TFontCharset& charset : charsets) charset = in.U8();
    answers.FamilyCharsets.emplace_hint(answers.FamilyCharsets.end(), std::move(family), std::move(charsets));
  }
  for (std::size_t n = in.Count(1 + 4); n > 0; --n) {
    const std::uint8_t list = in.U8();
    // Checked before the cast below, so that no value outside the enumeration becomes a key. A
    // list added after flTrueType must move this bound.
    if (list > static_cast<std::uint8_t>(TFamilyList::flTrueType)) throw TDamaged{};
    std::vector<WideString> families(in.Count(kTextSize));
    for (WideString& family : families) family = in.Wide();
    answers.FamilyLists.emplace_hint(answers.FamilyLists.end(), static_cast<TFamilyList>(list), std::move(families));
  }
  for (std::size_t n = in.Count(kTextSize + 2 + 4 + kTextSize); n > 0; --n) {
    TCoverageQuestion question{in.Wide()};
    question.Bold = in.Bool();
    question.Italic = in.Bool();
    question.Characters.resize(in.Count(4));
    for (char32_t& character : question.Characters) {
      character = in.U32();
      if (character > kMaxCharacter) throw TDamaged{};
    }
    answers.CoverageFamilies.emplace_hint(answers.CoverageFamilies.end(), std::move(question), in.Wide());
  }
  for (std::size_t n = in.Count(kTextSize + 2 + 4 + 2 + kTextSize); n > 0; --n) {
    TCodePageQuestion question{in.Wide()};
    question.Bold = in.Bool();
    question.Italic = in.Bool();
    question.CodePages = in.U32();
    question.Character = in.U16();
    answers.CodePageFaces.emplace_hint(answers.CodePageFaces.end(), std::move(question), in.Wide());
  }
  // The last 4 bytes are one advance: a range holds at least one character.
  for (std::size_t n = in.Count(kLocationSize + 4 + 2 + 2 + 4 + 4); n > 0; --n) {
    TAdvancesQuestion question{in.Location()};
    const std::uint32_t emSize = in.U32();
    question.First = in.U16();
    question.Last = in.U16();
    question.FreeTypeVersion = in.U32();
    // The size is compared unsigned, so a negative one, written as a huge number, is refused too.
    // A reversed range would make the count below wrap.
    if (emSize > kMaxEmSize || question.Last < question.First) throw TDamaged{};
    question.EmSize = static_cast<std::int32_t>(emSize);
    // Both ends belong to the range: 65 to 90 gives 26 advances, 104 bytes. Computed as size_t
    // because 0 to 0xFFFF gives 65536, one more than 16 bits hold.
    const std::size_t count = std::size_t{question.Last} - question.First + 1;
    // Checked before the vector is allocated, as Count does for the other tables.
    in.Need(4 * count);
    std::vector<int> advances(count);
    for (int& advance : advances) advance = static_cast<std::int32_t>(in.U32());
    answers.HintedAdvances.emplace_hint(answers.HintedAdvances.end(), std::move(question), std::move(advances));
  }
  return answers;
}
}  // namespace

std::string EncodeFontAnswers(const TKeptFontAnswers& kept) {
  TWriter out;
  for (const char c : kMagic) out.U8(static_cast<std::uint8_t>(c));
  out.U32(kFormatVersion);
  WriteStamp(out, kept.Stamp);
  WriteAnswers(out, kept.Answers);
  // The checksum is computed before U32 appends it, so it covers everything but itself.
  out.U32(Checksum(out.Bytes()));
  const std::vector<std::uint8_t>& bytes = out.Bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The cheap checks come first, and the checksum is compared before a field is parsed. Matching
// bytes are still checked field by field, since a checksum says nothing about whether the values
// make sense. Whether the stamp is current is left to the caller.
std::optional<TKeptFontAnswers> DecodeFontAnswers(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeaderSize = kMagic.size() + 4;
  // The smallest size that lets the magic, the version and the checksum be cut out below: 24 + 4 +
  // 4 = 32 bytes.
  if (bytes.size() < kHeaderSize + 4 || bytes.size() > kMaxFileSize) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic) return std::nullopt;
  const std::span<const std::uint8_t> covered = bytes.first(bytes.size() - 4);
  try {
    TReader trailer(bytes.last(4));
    if (trailer.U32() != Checksum(covered)) return std::nullopt;
    // Starts behind the magic and ends before the checksum, so AtEnd means that the answers filled
    // the file exactly.
    TReader in(covered.subspan(kMagic.size()));
    // Must come before the stamp and the answers, whose layout depends on the version.
    if (in.U32() != kFormatVersion) return std::nullopt;
    TKeptFontAnswers kept;
    kept.Stamp = ReadStamp(in);
    kept.Answers = ReadAnswers(in);
    if (!in.AtEnd()) return std::nullopt;
    return kept;
  } catch (const TDamaged&) {
    return std::nullopt;
  }
}

std::optional<TKeptFontAnswers> ReadFontAnswersFile(const std::string& fileName) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a FIFO; the
  // S_ISREG test below then turns it away.
  const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return std::nullopt;
  struct stat status {};
  // The size is limited before it decides how much memory is allocated.
  bool read = ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
              static_cast<std::size_t>(status.st_size) <= kMaxFileSize;
  const std::size_t size = read ? static_cast<std::size_t>(status.st_size) : 0;
  // Not cleared first: every byte is read into.
  const std::unique_ptr<std::uint8_t[]> bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  // Writers rename whole files into place: the open file stays the whole one it was.
  for (std::size_t done = 0; read && done < size;) {
    const ssize_t got = ::read(handle, bytes.get() + done, size - done);
    // A signal came before a byte was read: the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the size fstat gave, which counts as a failure like an
    // error does.
    if (got <= 0) read = false;
    else done += static_cast<std::size_t>(got);
  }
  ::close(handle);
  if (!read) return std::nullopt;
  // Decoding copies the texts out, so nothing in the result points into the buffer freed here.
  return DecodeFontAnswers({bytes.get(), size});
}

// Returns false when a step fails; the file that was there before then stays as it was.
bool WriteFontAnswersFile(const std::string& fileName, const TKeptFontAnswers& kept) {
  const std::filesystem::path target(fileName);
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return false;
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  // For font-answers.v1 the pattern is .font-answers.v1.XXXXXX.
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string temporary = (target.parent_path() / hidden).string();
  // Replaces the X's in the string itself, so from here on it holds the real name. Each call
  // creates a new file, which keeps processes that save at once out of each other's way.
  const int handle = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (handle < 0) return false;
  const std::string bytes = EncodeFontAnswers(kept);
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    // A write may take fewer bytes than asked for; the loop goes on from where it stopped.
    const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) written = false;
    else done += static_cast<std::size_t>(put);
  }
  // Closing stands first so that it happens after a failed write too; its own error also counts,
  // as some file systems report a failed write only then.
  written = ::close(handle) == 0 && written;
  // The rename replaces the target in one step, and only after all bytes were written: a reader
  // opens either the old file or the new one.
  if (!written || ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace seitenwerk
