#pragma once
// TkvExtMemStream: a memory stream with the big-endian reads and writes of TrueType data.
// TWideStrings: the list of UTF-16 lines that text items keep.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Streams.h"
#include "platform/base/Unicode.h"

namespace seitenwerk {

class TkvExtMemStream : public TMemoryStream {
public:
  // Reads raise EReadError when the stream ends before the value does.
  std::uint8_t ReadByte();
  std::int16_t ReadShort();
  std::uint16_t ReadUShort();
  std::int32_t ReadLong();
  std::uint32_t ReadULong();
  std::string ReadString(std::size_t length);

  void WriteByte(std::uint8_t value);
  void WriteShort(std::int16_t value);
  void WriteUShort(std::uint16_t value);
  void WriteLong(std::int32_t value);
  void WriteULong(std::uint32_t value);
  using TMemoryStream::WriteString;
  void WriteByteArray(std::span<const std::uint8_t> values);
  void WriteUShortArray(std::span<const std::uint16_t> values);
  void WriteULongArray(std::span<const std::uint32_t> values);

  // Moves the position by count, kept between 0 and the stream's size.
  void SkipBytes(std::int64_t count);
  // Moves to the end and appends zero bytes up to the next multiple of 4.
  void PadTo4Bytes();
  // Number of zero bytes the last PadTo4Bytes appended.
  std::int64_t PadSize() const { return FPadSize; }

private:
  std::int64_t FPadSize = 0;
};

class TWideStrings {
public:
  int Add(const WideString& s);
  void Insert(int index, const WideString& s);
  void Delete(int index);
  WideString Get(int index) const;
  void Put(int index, const WideString& s);
  int Count() const { return static_cast<int>(FWideStringList.size()); }
  void Clear() { FWideStringList.clear(); }
  int IndexOf(const WideString& s) const;
  int IndexOfIgnoreCase(const WideString& s) const;
  // The file or the rest of the stream is UTF-16 text in the host's byte order.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);
  // Splits at CR, LF and CR LF; a character 0 ends the text.
  void SetTextStr(const WideString& value);

  WideString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const WideString& s) { Put(index, s); }

private:
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  std::vector<std::unique_ptr<WideString>> FWideStringList;
};

}  // namespace seitenwerk
