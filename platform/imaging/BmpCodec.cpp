/*
 * Decodes BMP files and device-independent bitmaps into TBitmap and encodes them back. The
 * decoding entry points only work out where the header block, the colour table's end and the pixel
 * bytes lie, then hand over to Decode, which reads and validates the header, reads the colour
 * table, checks sizes and only then creates the bitmap and fills its rows. Pixels arrive through
 * PixelData, so memory and stream input share that one path. Header offsets count from the DIB
 * header, 14 bytes into a file. Malformed input leaves through Fail as an exception, so no partly
 * filled bitmap is returned.
 */
#include "platform/imaging/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/PictureBudget.h"

namespace seitenwerk {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5,
                        BI_ALPHABITFIELDS = 6;
// Densities above this (25 400 dots per inch) are not real devices but corrupt headers.
constexpr std::int64_t MaxPixelsPerMetre = 1'000'000;

[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid bitmap: " + why); }

// Little-endian read: bytes 34 12 (hex) give 0x1234. Testing off against the size first keeps the
// subtraction from wrapping below zero.
std::uint32_t U16(Bytes d, std::size_t off) {
  if (off > d.size() || d.size() - off < 2) Fail("the header is truncated");
  return static_cast<std::uint32_t>(d[off] | (d[off + 1] << 8));
}
std::uint32_t U32(Bytes d, std::size_t off) {
  if (off > d.size() || d.size() - off < 4) Fail("the header is truncated");
  return static_cast<std::uint32_t>(d[off]) | (static_cast<std::uint32_t>(d[off + 1]) << 8) |
         (static_cast<std::uint32_t>(d[off + 2]) << 16) | (static_cast<std::uint32_t>(d[off + 3]) << 24);
}
std::int32_t I32(Bytes d, std::size_t off) { return static_cast<std::int32_t>(U32(d, off)); }

// The header in one form for all variants. Fields that a short header does not contain keep these
// defaults, so a 16-byte header means uncompressed pixels and no declared colour count.
struct DibHeader {
  std::uint32_t Size = 0;
  bool Core = false;  // 12-byte header with 3-byte colour table entries
  bool Os2 = false;   // OS/2 2.x header, whose compression codes 3 and 4 differ from Windows'
  // Height is stored without its sign, which moves to TopDown. 64 bits hold the negation of even
  // the lowest 32-bit height, which Validate then rejects.
  std::int64_t Width = 0, Height = 0;
  bool TopDown = false;
  std::uint32_t Planes = 0, Bpp = 0, Compression = BI_RGB, SizeImage = 0, ClrUsed = 0;
  std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::size_t TableOffset = 0;            // where the colour table starts in the info block
  std::size_t EntrySize = 4;
};

// Collects the fields without judging most of them; Validate must run before the dimensions or the
// bit count are relied on.
DibHeader ReadHeader(Bytes info) {
  DibHeader h;
  h.Size = U32(info, 0);
  const std::uint32_t s = h.Size;
  // Sizes 40, 52 and 56 would also pass the OS/2 test below, so this flag decides first; a 48- or
  // 64-byte header, for example, counts as OS/2.
  const bool windows = s == 40 || s == 52 || s == 56 || s == 108 || s == 124;
  if (s != 12 && !windows && !(s >= 16 && s <= 64 && s % 4 == 0))
    Fail("unsupported header size " + std::to_string(s));
  if (info.size() < s) Fail("the header is truncated");
  std::int64_t height = 0;
  if (s == 12) {
    h.Core = true;
    h.EntrySize = 3;
    // Core dimensions are unsigned 16-bit values, so such a bitmap is never top-down.
    h.Width = U16(info, 4);
    height = U16(info, 6);
    h.Planes = U16(info, 8);
    h.Bpp = U16(info, 10);
  } else {
    h.Os2 = !windows;
    h.Width = I32(info, 4);
    height = I32(info, 8);
    h.Planes = U16(info, 12);
    h.Bpp = U16(info, 14);
    // Each threshold is the end of the field it guards: the compression code fills bytes 16 to 19
    // and so needs a header of at least 20 bytes.
    if (s >= 20) h.Compression = U32(info, 16);
    if (s >= 24) h.SizeImage = U32(info, 20);
    if (s >= 32) {
      const std::int64_t xppm = I32(info, 24), yppm = I32(info, 28);
      if (xppm < 0 || yppm < 0 || xppm > MaxPixelsPerMetre || yppm > MaxPixelsPerMetre)
        Fail("absurd pixel density " + std::to_string(xppm) + " x " + std::to_string(yppm) + " pixels per metre");
    }
    if (s >= 36) h.ClrUsed = U32(info, 32);
  }
  h.TopDown = height < 0;
  h.Height = height < 0 ? -height : height;
  h.TableOffset = s;
  if (windows && (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS)) {
    const int count = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
    // With a 40-byte header the masks follow it and push the colour table back, to 52 after three
    // masks or 56 after four. Longer headers contain the masks themselves, so their table still
    // starts at the header's end.
    if (s == 40) {
      for (int i = 0; i < count; ++i) h.Masks[i] = U32(info, 40 + 4 * i);
      h.TableOffset = 40 + 4 * static_cast<std::size_t>(count);
    } else {
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(info, 40 + 4 * i);
      // A 52-byte header ends before the alpha mask; its alpha stays 0, which later means no alpha
      // channel.
      if (s >= 56) h.Masks[3] = U32(info, 52);
    }
  }
  return h;
}

// Afterwards width and height are between 1 and INT32_MAX, so they can be cast to int, and the bit
// count is one that TargetFormat and the colour-table shifts can handle.
void Validate(const DibHeader& h) {
  if (h.Planes != 1) Fail("plane count " + std::to_string(h.Planes) + " (must be 1)");
  if (h.Width <= 0) Fail("width " + std::to_string(h.Width));
  if (h.Height <= 0 || h.Height > INT32_MAX) Fail("height " + std::to_string(h.Height));
  const std::uint32_t b = h.Bpp;
  // These two must come before the switch, where codes 3 and 4 have their Windows meaning and
  // would be taken for bit fields or JPEG.
  if (h.Os2 && h.Compression == 3) Fail("OS/2 Huffman-compressed bitmaps are not supported");
  if (h.Os2 && h.Compression == 4) Fail("OS/2 RLE24-compressed bitmaps are not supported");
  switch (h.Compression) {
    case BI_RGB:
      if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        Fail("unsupported bit count " + std::to_string(b));
      break;
    case BI_RLE8:
      if (b != 8) Fail("RLE8 needs 8 bits per pixel, not " + std::to_string(b));
      break;
    case BI_RLE4:
      if (b != 4) Fail("RLE4 needs 4 bits per pixel, not " + std::to_string(b));
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (b != 16 && b != 32) Fail("bit fields need 16 or 32 bits per pixel, not " + std::to_string(b));
      break;
    case BI_JPEG: Fail("bitmaps holding JPEG data are not supported");
    case BI_PNG: Fail("bitmaps holding PNG data are not supported");
    default: Fail("unknown compression " + std::to_string(h.Compression));
  }
  // DecodeRle places rows from the bottom up and does not look at TopDown.
  if ((h.Compression == BI_RLE8 || h.Compression == BI_RLE4) && h.TopDown) Fail("RLE bitmaps cannot be top-down");
}

// The colour-table entries the header declares.
std::uint64_t DeclaredEntries(const DibHeader& h) {
  // A declared count matters above 8 bits too: a packed 24-bit DIB with 16 entries has its pixels
  // 64 bytes further on, although the colours themselves are not used.
  if (h.ClrUsed != 0) return h.ClrUsed;
  return h.Bpp <= 8 ? (std::uint64_t{1} << h.Bpp) : 0;
}

// tableEnd counts from the start of info and must not exceed its size, because the entries are
// read without further checks. Returns an empty palette above 8 bits per pixel.
std::vector<TColor> ReadColorTable(Bytes info, const DibHeader& h, std::size_t tableEnd) {
  if (h.TableOffset > tableEnd) Fail("the pixel data overlaps the header");
  if (h.Bpp > 8) return {};
  // Rounded down to whole entries. An 8-bit core bitmap whose table runs from 12 to 60 has room
  // for (60 - 12) / 3 = 16 colours, not the 256 its bit count implies.
  const std::uint64_t room = (tableEnd - h.TableOffset) / h.EntrySize;
  std::uint64_t entries = DeclaredEntries(h);
  if (h.Core) entries = std::min(entries, room);  // the core header has no count: the table ends where the pixels begin
  if (entries > room) Fail("the colour table of " + std::to_string(entries) + " entries does not fit");
  // Surplus entries must fit but are dropped, since no pixel can name them: a 4-bit bitmap
  // declaring 20 keeps 16.
  entries = std::min<std::uint64_t>(entries, std::uint64_t{1} << h.Bpp);
  if (entries == 0) Fail("the colour table is empty");
  std::vector<TColor> palette;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::size_t at = h.TableOffset + static_cast<std::size_t>(i) * h.EntrySize;
    // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped.
    palette.push_back(RGB(info[at + 2], info[at + 1], info[at]));
  }
  return palette;
}

[[noreturn]] void FailIndex(unsigned index, std::size_t entries) {
  Fail("a pixel refers to colour " + std::to_string(index) + " of a colour table with " + std::to_string(entries) +
       " entries");
}

// Even columns take the high half of the byte, odd ones the low half, and the neighbour's half is
// kept. Column 5 is the low half of row[2]. The index must be below 16.
void PutNibble(std::uint8_t* row, std::int64_t x, unsigned index) {
  std::uint8_t& b = row[x >> 1];
  b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index) : static_cast<std::uint8_t>((b & 0x0F) | (index << 4));
}

// x and y follow the file's order, with y = 0 the bottom row. Pixels passed over by a delta, an
// early end of line or an early end of bitmap are not written and keep what the new bitmap held.
void DecodeRle(Bytes data, TBitmap& bitmap, bool rle4) {
  const std::int64_t w = bitmap.Width(), h = bitmap.Height();
  const std::size_t entries = bitmap.Palette().size();
  std::size_t p = 0;
  std::int64_t x = 0, y = 0;
  // Relies on p never passing data.size(); otherwise the subtraction would wrap and the test would
  // let the read through.
  auto need = [&](std::size_t n) {
    if (data.size() - p < n) Fail("the RLE data is truncated");
  };
  // Checks the whole run against the picture before writing any of it. Runs do not wrap: once x
  // equals w, more pixels need an end of line first.
  auto put = [&](std::int64_t count, auto indexAt) {
    if (y >= h) Fail("the RLE data runs past the last row");
    if (x + count > w) Fail("an RLE run overruns its row");
    std::uint8_t* row = bitmap.ScanLine(static_cast<int>(h - 1 - y));
    for (std::int64_t i = 0; i < count; ++i, ++x) {
      const unsigned index = indexAt(i);
      if (index >= entries) FailIndex(index, entries);
      if (rle4) PutNibble(row, x, index);
      else row[x] = static_cast<std::uint8_t>(index);
    }
  };
  for (;;) {
    if (p >= data.size()) {
      // Tolerates a missing end-of-bitmap marker if an end of line or a delta has already moved
      // past the top row.
      if (y >= h) return;
      Fail("the RLE data ends without an end-of-bitmap marker");
    }
    need(2);
    const unsigned count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its value: count 5 with value 0x3A gives 3, A, 3,
      // A, 3.
      put(count, [&](std::int64_t i) { return rle4 ? ((i & 1) ? value & 0xF : value >> 4) : value; });
    } else if (value == 0) {  // end of line
      x = 0;
      // y may reach h, as it does after an end of line on the top row; put rejects any pixel
      // written there.
      if (++y > h) Fail("the RLE data runs past the last row");
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      need(2);
      x += data[p];
      y += data[p + 1];
      p += 2;
      // Landing exactly on the right or top edge is allowed, because the next code may be an end
      // marker that writes nothing.
      if (x > w || y > h) Fail("an RLE delta moves outside the picture");
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes and are followed by one padding byte.
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      need(bytes);
      const std::size_t start = p;
      put(value, [&](std::int64_t i) {
        const unsigned b = data[start + static_cast<std::size_t>(rle4 ? i / 2 : i)];
        return rle4 ? ((i & 1) ? b & 0xF : b >> 4) : b;
      });
      // The padding byte may be absent at the very end of the data; the minimum then keeps p
      // within bounds for need.
      p = std::min(data.size(), p + ((bytes + 1) & ~std::size_t{1}));
    }
  }
}

// One colour component of a bit-field pixel: Max is the largest value its mask can hold, 31 for
// five bits.
struct Channel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  std::uint64_t Max = 0;
  // Scales to 0 … 255, rounding to nearest by doubling both sides of the division. With Max 31,
  // the value 16 gives (16 * 510 + 31) / 62 = 132. Max must not be 0, so empty masks have to be
  // refused before this.
  std::uint8_t Scale(std::uint32_t v) const {
    return static_cast<std::uint8_t>((((v & Mask) >> Shift) * 510 + Max) / (2 * Max));
  }
};

// The mask must not be 0: its 32 trailing zeros would make the shift below undefined.
Channel MakeChannel(std::uint32_t mask, std::uint32_t bpp, const char* name) {
  if (bpp == 16 && mask > 0xFFFF) Fail(std::string("the ") + name + " mask lies outside the 16-bit pixel");
  const int shift = std::countr_zero(mask);
  const std::uint32_t bits = mask >> shift;
  // A contiguous mask shifted down is all ones, so adding 1 shares no bit with it: 0x7E0 becomes
  // 0x3F, and 0x3F & 0x40 is 0. A gap such as binary 101 leaves 101 & 110 = 100 and fails.
  if ((bits & (bits + 1)) != 0) Fail(std::string("the ") + name + " mask is not contiguous");
  return Channel{mask, shift, bits};
}

// Unpacks each pixel to blue, green, red and, with an alpha mask, alpha bytes. Decode must already
// have checked that data holds Height rows of stride bytes, since the 16-bit reads are unchecked.
void DecodeBitFields(Bytes data, std::size_t stride, const DibHeader& h, TBitmap& bitmap) {
  const std::uint32_t* m = h.Masks;
  for (int i = 0; i < 3; ++i)
    if (m[i] == 0) Fail("a colour mask is empty");
  if ((m[0] & m[1]) | (m[0] & m[2]) | (m[1] & m[2]) | (m[3] & (m[0] | m[1] | m[2]))) Fail("the colour masks overlap");
  const Channel r = MakeChannel(m[0], h.Bpp, "red"), g = MakeChannel(m[1], h.Bpp, "green"),
                b = MakeChannel(m[2], h.Bpp, "blue");
  const bool alpha = m[3] != 0;
  const Channel a = alpha ? MakeChannel(m[3], h.Bpp, "alpha") : Channel{};
  // Must agree with TargetFormat, which picks pf32bit for the layouts arriving here if there is an
  // alpha mask and pf24bit otherwise.
  const int out = alpha ? 4 : 3;
  for (std::int64_t y = 0; y < h.Height; ++y) {
    const std::uint8_t* src = data.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t* dst = bitmap.ScanLine(static_cast<int>(h.TopDown ? y : h.Height - 1 - y));
    for (std::int64_t x = 0; x < h.Width; ++x) {
      std::uint32_t v;
      if (h.Bpp == 16) v = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
      else v = U32(data, static_cast<std::size_t>(src - data.data() + 4 * x));
      std::uint8_t* px = dst + out * x;
      px[0] = b.Scale(v);
      px[1] = g.Scale(v);
      px[2] = r.Scale(v);
      if (alpha) px[3] = a.Scale(v);
    }
  }
}

// Picks the bitmap format that holds the pixels. Two-bit pixels widen to four; 16-bit masks other
// than plain 5-5-5 and 5-6-5 expand to 24 bits, or to 32 with alpha. NativeLayout and the loops in
// Decode depend on these choices.
TPixelFormat TargetFormat(const DibHeader& h) {
  const std::uint32_t* m = h.Masks;
  switch (h.Bpp) {
    case 1: return TPixelFormat::pf1bit;
    case 2:
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16:
      if (h.Compression == BI_RGB || (m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F && m[3] == 0))
        return TPixelFormat::pf15bit;
      if (m[0] == 0xF800 && m[1] == 0x7E0 && m[2] == 0x1F && m[3] == 0) return TPixelFormat::pf16bit;
      return m[3] != 0 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    case 24: return TPixelFormat::pf24bit;
    default:
      if (h.Compression == BI_RGB || (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF)) return TPixelFormat::pf32bit;
      return m[3] != 0 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  }
}

// True when the rows can be copied as they are.
bool NativeLayout(const DibHeader& h, TPixelFormat f) {
  if (h.Bpp == 2) return false;
  if (h.Compression == BI_RGB) return true;
  const std::uint32_t* m = h.Masks;
  if (f == TPixelFormat::pf15bit) return m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F && m[3] == 0;
  // TargetFormat returns pf16bit for the exact 5-6-5 masks alone, so nothing is left to compare.
  if (f == TPixelFormat::pf16bit) return true;
  // The format is not enough here: pf32bit is also the target for 16-bit pixels with alpha and for
  // 32-bit pixels in another channel order.
  return h.Bpp == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF;
}

// Copied rows have had no index checks, so this scans them afterwards in the bitmap itself.
void CheckIndices(const TBitmap& bitmap) {
  const std::size_t entries = bitmap.Palette().size();
  const int bits = BitsPerPixel(bitmap.PixelFormat());
  // A full palette covers every possible index, such as 256 entries at 8 bits, and saves the scan.
  if (entries >= (std::size_t{1} << bits)) return;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      // The leftmost pixel sits in the highest bits: at 1 bit per pixel, column 10 is bit 5 of
      // row[1].
      const unsigned index = bits == 8 ? row[x] : bits == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF
                                                            : (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (index >= entries) FailIndex(index, entries);
    }
  }
}

// The pixel bytes of a bitmap: in memory, or in a stream from which rows are read as the
// bitmap needs them, so that a large file is never held beside its pixels.
class PixelData {
public:
  virtual ~PixelData() = default;
  virtual std::size_t Size() const = 0;
  // All the bytes; a stream reads them now.
  virtual Bytes All() = 0;
  // count bytes from offset into out; offset + count lies within Size().
  virtual void Read(std::size_t offset, std::uint8_t* out, std::size_t count) = 0;
};

// A view on the caller's bytes, which must stay alive while Decode runs.
class MemoryPixels : public PixelData {
public:
  explicit MemoryPixels(Bytes bytes) : FBytes(bytes) {}
  std::size_t Size() const override { return FBytes.size(); }
  Bytes All() override { return FBytes; }
  void Read(std::size_t offset, std::uint8_t* out, std::size_t count) override {
    std::copy_n(FBytes.data() + offset, count, out);
  }

private:
  Bytes FBytes;
};

class StreamPixels : public PixelData {
public:
  StreamPixels(TStream& stream, std::int64_t start, std::size_t size) : FStream(stream), FStart(start), FSize(size) {}
  std::size_t Size() const override { return FSize; }
  Bytes All() override {
    // The buffer's size doubles as the sign that the bytes were already fetched, so a later call
    // returns the same buffer.
    if (FAll.size() != FSize) {
      FAll.resize(FSize);
      Read(0, FAll.data(), FSize);
    }
    return FAll;
  }
  // Rows are read ahead in chunks: a read of the file for every row would cost more than the
  // row's bytes.
  void Read(std::size_t offset, std::uint8_t* out, std::size_t count) override {
    // The chunk serves a request only if it contains all of it. With 100,000-byte rows the first
    // chunk covers rows 0 and 1; row 2 crosses its end, so a new chunk starts at offset 200,000.
    // Testing the lower bound first keeps the subtraction from wrapping.
    if (offset < FChunkOffset || offset - FChunkOffset + count > FChunk.size()) {
      // A request at least as long as a chunk goes directly to the destination, leaving the
      // buffered chunk unchanged.
      if (count >= kChunkSize) {
        ReadAt(offset, out, count);
        return;
      }
      FChunk.resize(std::min(kChunkSize, FSize - offset));
      ReadAt(offset, FChunk.data(), FChunk.size());
      FChunkOffset = offset;
    }
    std::copy_n(FChunk.data() + (offset - FChunkOffset), count, out);
  }

private:
  static constexpr std::size_t kChunkSize = 256 * 1024;

  void ReadAt(std::size_t offset, std::uint8_t* out, std::size_t count) {
    // Seeks only when the position differs from where the last read ended, so nothing else may
    // move the stream while this object is reading.
    if (offset != FNext) FStream.SetPosition(FStart + static_cast<std::int64_t>(offset));
    FStream.ReadBuffer(out, count);
    FNext = offset + count;
  }

  TStream& FStream;
  std::int64_t FStart;
  std::size_t FSize;
  std::vector<std::uint8_t> FAll;
  std::vector<std::uint8_t> FChunk;
  std::size_t FChunkOffset = 0;
  // The initial value matches no real offset and forces a seek before the first read, because
  // reading the headers leaves the stream elsewhere.
  std::size_t FNext = static_cast<std::size_t>(-1);  // where the stream stands, relative to FStart
};

TBitmap Decode(Bytes info, PixelData& pixels, std::size_t tableEnd) {
  const DibHeader h = ReadHeader(info);
  Validate(h);
  std::vector<TColor> palette = ReadColorTable(info, h, tableEnd);
  const bool rle = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
  const std::size_t available = pixels.Size();
  if (h.SizeImage > available)
    Fail("the header claims " + std::to_string(h.SizeImage) + " bytes of pixels, but only " +
         std::to_string(available) + " follow");
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, giving (240 + 31) / 32 * 4 = 32
  // bytes. The 64-bit product cannot overflow for a validated width.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(h.Width) * h.Bpp + 31) / 32) * 4;
  // Comes before the bitmap is created, so a header claiming more rows than the data holds costs
  // no pixel memory. Dividing avoids an overflowing product, and the stride is at least 4.
  if (!rle && static_cast<std::uint64_t>(h.Height) > available / stride)
    Fail("the pixel data is truncated (" + std::to_string(available) + " bytes for " + std::to_string(h.Width) +
         " x " + std::to_string(h.Height) + " pixels)");
  const TPixelFormat format = TargetFormat(h);
  // RLE data proves no size: an end-of-bitmap marker stands for any area. (Beyond the bitmap
  // limit the bitmap refuses itself.)
  const std::uint64_t bytes = stride * static_cast<std::uint64_t>(h.Height);
  if (rle && bytes <= static_cast<std::uint64_t>(MaxBitmapBytes))
    ChargePictureMemory(bytes, "an RLE bitmap of " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                                   " pixels");
  TBitmap bitmap(static_cast<int>(h.Width), static_cast<int>(h.Height), format);
  if (!palette.empty()) bitmap.SetPalette(std::move(palette));
  if (rle) {
    const Bytes bits = pixels.All();
    // A stated image size ends the RLE data there, leaving out any bytes behind it; it was checked
    // against the available bytes above.
    DecodeRle(h.SizeImage != 0 ? bits.first(h.SizeImage) : bits, bitmap, h.Compression == BI_RLE4);
  } else if (NativeLayout(h, format)) {
    // Rows in file order, straight into the bitmap.
    for (std::int64_t y = 0; y < h.Height; ++y)
      pixels.Read(static_cast<std::size_t>(y * stride), bitmap.ScanLine(static_cast<int>(h.TopDown ? y : h.Height - 1 - y)),
                  static_cast<std::size_t>(bitmap.BytesPerScanLine()));
    if (h.Bpp <= 8) CheckIndices(bitmap);
  } else if (h.Bpp == 2) {
    const Bytes bits = pixels.All();
    const std::size_t entries = bitmap.Palette().size();
    for (std::int64_t y = 0; y < h.Height; ++y) {
      const std::uint8_t* src = bits.data() + static_cast<std::size_t>(y) * stride;
      std::uint8_t* dst = bitmap.ScanLine(static_cast<int>(h.TopDown ? y : h.Height - 1 - y));
      for (std::int64_t x = 0; x < h.Width; ++x) {
        // Four pixels share a byte, leftmost in the top bits: column 5 is in src[1], shifted right
        // by 4.
        const unsigned index = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        if (index >= entries) FailIndex(index, entries);
        PutNibble(dst, x, index);
      }
    }
  } else {
    DecodeBitFields(pixels.All(), static_cast<std::size_t>(stride), h, bitmap);
  }
  return bitmap;
}

// Writes the low byte first whatever the host's byte order; Put32 builds on it.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// A declared size below the real one is accepted, zero included; a larger one means a truncated
// file.
TBitmap DecodeBMP(std::span<const std::uint8_t> file) {
  if (file.size() < 18) Fail("the file is too short for a bitmap");
  if (file[0] != 'B' || file[1] != 'M') Fail("the file does not start with \"BM\"");
  const std::uint32_t declaredSize = U32(file, 2);
  if (declaredSize > file.size())
    Fail("the file holds " + std::to_string(file.size()) + " of the " + std::to_string(declaredSize) +
         " bytes its header declares");
  const std::uint32_t offset = U32(file, 10);
  // The smallest valid offset is 26, the 14-byte file header plus a 12-byte core header.
  if (offset < 14 + 12 || offset > file.size()) Fail("the pixel data offset " + std::to_string(offset) + " is invalid");
  MemoryPixels pixels(file.subspan(offset));
  // The info block runs on into the pixels, so the last argument is what stops the colour table
  // where they begin.
  return Decode(file.subspan(14), pixels, offset - 14);
}

TBitmap DecodeBMP(TStream& stream) {
  const std::int64_t start = stream.Position();
  const std::int64_t left = stream.Size() - start;
  const auto size = static_cast<std::size_t>(left > 0 ? left : 0);
  if (size < 18) Fail("the file is too short for a bitmap");
  // The headers, the colour table and enough bytes for every header field, as the whole file
  // would offer them.
  std::vector<std::uint8_t> head(14);
  stream.ReadBuffer(head.data(), head.size());
  if (head[0] != 'B' || head[1] != 'M') Fail("the file does not start with \"BM\"");
  const std::uint32_t declaredSize = U32(head, 2);
  if (declaredSize > size)
    Fail("the file holds " + std::to_string(size) + " of the " + std::to_string(declaredSize) +
         " bytes its header declares");
  const std::uint32_t offset = U32(head, 10);
  if (offset < 14 + 12 || offset > size) Fail("the pixel data offset " + std::to_string(offset) + " is invalid");
  constexpr std::size_t kLongestHeaderReach = 140;
  // Covers the whole colour table, and more if the pixels start early. With an offset of 54 in a
  // 1000-byte file it reads min(986, max(40, 140)) = 140 bytes; those past the offset are pixels,
  // which StreamPixels seeks back to and reads again.
  std::vector<std::uint8_t> info(std::min(size - 14, std::max<std::size_t>(offset - 14, kLongestHeaderReach)));
  stream.ReadBuffer(info.data(), info.size());
  StreamPixels pixels(stream, start + offset, size - offset);
  return Decode(info, pixels, offset - 14);
}

// The pixels lie elsewhere, so the colour table may use info up to its end.
TBitmap DecodeDIB(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits) {
  MemoryPixels pixels(bits);
  return Decode(info, pixels, info.size());
}

// A packed DIB stores no pixel offset, so it is computed from the header: 40 bytes plus 256
// entries of 4 puts 8-bit pixels at 1064. Decode then reads the same header again and validates
// it.
TBitmap DecodePackedDIB(std::span<const std::uint8_t> packed) {
  const DibHeader h = ReadHeader(packed);
  const std::uint64_t table = DeclaredEntries(h) * h.EntrySize;
  if (h.TableOffset > packed.size() || table > packed.size() - h.TableOffset) Fail("the colour table does not fit");
  const std::size_t bitsOffset = h.TableOffset + static_cast<std::size_t>(table);
  MemoryPixels pixels(packed.subspan(bitsOffset));
  return Decode(packed, pixels, bitsOffset);
}

// Throws on an empty bitmap. The Put calls below write the header fields in their fixed order, so
// their sequence is the format.
TDIBParts EncodeDIB(const TBitmap& bitmap) {
  if (bitmap.Empty()) throw EInvalidGraphicOperation("An empty bitmap cannot be saved");
  const TPixelFormat f = bitmap.PixelFormat();
  const std::uint32_t stride = static_cast<std::uint32_t>(bitmap.BytesPerScanLine());
  TDIBParts parts;
  std::vector<std::uint8_t>& info = parts.Info;
  Put32(info, 40);
  Put32(info, static_cast<std::uint32_t>(bitmap.Width()));
  // Written as a positive number, which marks the rows as bottom-up, matching the loop at the end.
  Put32(info, static_cast<std::uint32_t>(bitmap.Height()));
  Put16(info, 1);
  Put16(info, static_cast<std::uint32_t>(BitsPerPixel(f)));
  Put32(info, f == TPixelFormat::pf16bit ? BI_BITFIELDS : BI_RGB);
  Put32(info, stride * static_cast<std::uint32_t>(bitmap.Height()));
  Put32(info, 0);
  Put32(info, 0);
  // The exact palette size, so a reader does not assume a full table for a shorter palette.
  Put32(info, static_cast<std::uint32_t>(bitmap.Palette().size()));
  Put32(info, 0);
  // These 12 bytes belong between the header and the colour table, where ReadHeader looks for them
  // at offset 40.
  if (f == TPixelFormat::pf16bit) {
    Put32(info, 0xF800);
    Put32(info, 0x7E0);
    Put32(info, 0x1F);
  }
  for (TColor c : bitmap.Palette()) {
    const auto rgb = static_cast<std::uint32_t>(c);
    info.push_back(GetBValue(rgb));
    info.push_back(GetGValue(rgb));
    info.push_back(GetRValue(rgb));
    info.push_back(0);
  }
  parts.Bits.reserve(static_cast<std::size_t>(stride) * static_cast<std::size_t>(bitmap.Height()));
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    parts.Bits.insert(parts.Bits.end(), row, row + stride);
  }
  return parts;
}

std::vector<std::uint8_t> EncodeBMP(const TBitmap& bitmap) {
  const TDIBParts parts = EncodeDIB(bitmap);
  std::vector<std::uint8_t> file;
  // The pixels follow the info block directly: a 24-bit bitmap without a palette has them at 14 +
  // 40 = 54, an 8-bit one with 256 colours at 1078.
  const std::size_t offset = 14 + parts.Info.size();
  file.reserve(offset + parts.Bits.size());
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<std::uint32_t>(offset + parts.Bits.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(offset));
  file.insert(file.end(), parts.Info.begin(), parts.Info.end());
  file.insert(file.end(), parts.Bits.begin(), parts.Bits.end());
  return file;
}

}  // namespace seitenwerk
