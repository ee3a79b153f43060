/*
 * The stream half turns big-endian bytes into host integers and back; its read and write methods
 * all work at the stream's current position, so calls must follow the order of the fields in the
 * data. The list half holds UTF-16 lines, each in its own heap string. Loading runs from file to
 * stream to SetTextStr, which replaces the whole list through Add. Index errors raise nothing
 * here: reads give an empty string and changes are ignored.
 */
#include "fonts/kvClasses3.h"

#include <algorithm>

#include "platform/base/Exceptions.h"

namespace seitenwerk {

namespace {
template <typename T>
T ReadBigEndian(TStream& stream) {
  std::uint8_t bytes[sizeof(T)];
  stream.ReadBuffer(bytes, sizeof(T));
  std::uint64_t value = 0;
  // The first byte ends up most significant whatever the host's byte order: 01 02 gives 1, then 1
  // * 256 + 2 = 258.
  for (std::uint8_t b : bytes) value = (value << 8) | b;
  return static_cast<T>(value);
}

template <typename T>
void WriteBigEndian(TStream& stream, T value) {
  std::uint8_t bytes[sizeof(T)];
  auto v = static_cast<std::uint64_t>(value);
  // Filled from the last byte back, since the low byte of v comes off first: 0x1234 puts 0x34 in
  // bytes[1], then 0x12 in bytes[0]. The test decrements i, so the body sees sizeof(T) - 1 down to
  // 0.
  for (std::size_t i = sizeof(T); i-- > 0;) {
    bytes[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
  stream.WriteBuffer(bytes, sizeof(T));
}
}  // namespace

std::uint8_t TkvExtMemStream::ReadByte() { return ReadBigEndian<std::uint8_t>(*this); }
std::int16_t TkvExtMemStream::ReadShort() { return static_cast<std::int16_t>(ReadBigEndian<std::uint16_t>(*this)); }
std::uint16_t TkvExtMemStream::ReadUShort() { return ReadBigEndian<std::uint16_t>(*this); }
std::int32_t TkvExtMemStream::ReadLong() { return static_cast<std::int32_t>(ReadBigEndian<std::uint32_t>(*this)); }
std::uint32_t TkvExtMemStream::ReadULong() { return ReadBigEndian<std::uint32_t>(*this); }

std::string TkvExtMemStream::ReadString(std::size_t length) {
  std::string bytes(length, '\0');
  ReadBuffer(bytes.data(), length);
  return bytes;
}

void TkvExtMemStream::WriteByte(std::uint8_t value) { WriteBigEndian(*this, value); }
void TkvExtMemStream::WriteShort(std::int16_t value) { WriteBigEndian(*this, static_cast<std::uint16_t>(value)); }
void TkvExtMemStream::WriteUShort(std::uint16_t value) { WriteBigEndian(*this, value); }
void TkvExtMemStream::WriteLong(std::int32_t value) { WriteBigEndian(*this, static_cast<std::uint32_t>(value)); }
void TkvExtMemStream::WriteULong(std::uint32_t value) { WriteBigEndian(*this, value); }

void TkvExtMemStream::WriteByteArray(std::span<const std::uint8_t> values) {
  WriteBuffer(values.data(), values.size());
}
void TkvExtMemStream::WriteUShortArray(std::span<const std::uint16_t> values) {
  for (std::uint16_t v : values) WriteUShort(v);
}
void TkvExtMemStream::WriteULongArray(std::span<const std::uint32_t> values) {
  for (std::uint32_t v : values) WriteULong(v);
}

void TkvExtMemStream::SkipBytes(std::int64_t count) {
  const std::int64_t size = Size();
  const std::int64_t pos = Position();
  // Clamp without forming pos + count, which could overflow for a hostile count.
  std::int64_t target;
  // Compares count with the room left: at position 8 of 10, a count of 5 exceeds 2 and lands on
  // 10, while -3 lands on 5.
  if (count >= 0)
    target = count > size - pos ? size : pos + count;
  else
    target = -count > pos ? 0 : pos + count;
  SetPosition(target);
}

void TkvExtMemStream::PadTo4Bytes() {
  Seek(0, TSeekOrigin::soEnd);
  const std::int64_t rest = Size() % 4;
  // A size of 10 leaves rest 2 and needs 2 zeros; a multiple of 4 needs none, so a second call in
  // a row appends nothing and resets the pad size to 0.
  FPadSize = rest == 0 ? 0 : 4 - rest;
  static constexpr std::uint8_t zeros[4] = {0, 0, 0, 0};
  WriteBuffer(zeros, static_cast<std::size_t>(FPadSize));
}

int TWideStrings::Add(const WideString& s) {
  FWideStringList.push_back(std::make_unique<WideString>(s));
  return Count() - 1;
}

void TWideStrings::Insert(int index, const WideString& s) {
  // An index equal to Count() is a valid place to insert but fails InRange, so it is handled
  // first, as an append.
  if (index == Count())
    Add(s);
  else if (InRange(index))
    FWideStringList.insert(FWideStringList.begin() + index, std::make_unique<WideString>(s));
}

void TWideStrings::Delete(int index) {
  if (InRange(index)) FWideStringList.erase(FWideStringList.begin() + index);
}

WideString TWideStrings::Get(int index) const {
  return InRange(index) ? *FWideStringList[static_cast<std::size_t>(index)] : WideString();
}

void TWideStrings::Put(int index, const WideString& s) {
  if (index == Count())
    Add(s);
  else if (InRange(index))
    *FWideStringList[static_cast<std::size_t>(index)] = s;
}

int TWideStrings::IndexOf(const WideString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (*FWideStringList[static_cast<std::size_t>(i)] == s) return i;
  return -1;
}

int TWideStrings::IndexOfIgnoreCase(const WideString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (WideCompareText(*FWideStringList[static_cast<std::size_t>(i)], s) == 0) return i;
  return -1;
}

void TWideStrings::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TWideStrings::LoadFromStream(TStream& stream) {
  const std::int64_t rest = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  // Counts whole 16-bit units only: 7 remaining bytes give 3 units, and the odd last byte stays
  // unread.
  WideString text(static_cast<std::size_t>(rest / 2), u'\0');
  stream.ReadBuffer(text.data(), text.size() * 2);
  SetTextStr(text);
}

void TWideStrings::SetTextStr(const WideString& value) {
  Clear();
  // find returns npos when there is no character 0, and min then turns that into the full length.
  const std::size_t end = std::min(value.find(u'\0'), value.size());
  std::size_t pos = 0;
  while (pos < end) {
    std::size_t stop = pos;
    while (stop < end && value[stop] != u'\r' && value[stop] != u'\n') ++stop;
    Add(value.substr(pos, stop - pos));
    pos = stop;
    // Taking one CR and then one LF makes CR LF a single break, while two LFs leave an empty line
    // between them. A break at the very end adds no empty last line, because the loop stops once
    // pos reaches end.
    if (pos < end && value[pos] == u'\r') ++pos;
    if (pos < end && value[pos] == u'\n') ++pos;
  }
}

}  // namespace seitenwerk
