#include "platform/imaging/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace seitenwerk {

// libjpeg reports errors through callbacks that must not return. They jump back to the calling
// function with longjmp, so the functions below that call setjmp keep only plain C state; all
// C++ objects they use live in their callers.
namespace {

// Progressive files with thousands of scans take minutes to decode; real ones have a dozen.
constexpr int MaxScans = 1000;

struct ErrorState {
  jpeg_error_mgr Manager;
  jpeg_progress_mgr Progress;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, state->Message);
  std::longjmp(state->Jump, 1);
}

// Warnings about damaged data would leave parts of the picture invented by the decoder: they fail
// the decode. Harmless ones (unknown marker versions, stray bytes between markers) are ignored.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: ErrorExit(cinfo);
    default: break;
  }
}

void LimitScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxScans) {
      auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
      std::snprintf(state->Message, sizeof state->Message, "more than %d scans", MaxScans);
      std::longjmp(state->Jump, 1);
    }
  }
}

void InitErrors(ErrorState& state, jpeg_common_struct* cinfo) {
  cinfo->err = jpeg_std_error(&state.Manager);
  state.Manager.error_exit = ErrorExit;
  state.Manager.emit_message = EmitMessage;
  state.Message[0] = '\0';
}

struct HeaderInfo {
  int Width = 0, Height = 0, Components = 0;
  bool Adobe = false;
};

bool ReadHeader(const std::uint8_t* data, std::size_t size, HeaderInfo* info, ErrorState* state) {
  jpeg_decompress_struct cinfo;
  InitErrors(*state, reinterpret_cast<jpeg_common_struct*>(&cinfo));
  if (setjmp(state->Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  info->Width = static_cast<int>(cinfo.image_width);
  info->Height = static_cast<int>(cinfo.image_height);
  info->Components = cinfo.num_components;
  info->Adobe = cinfo.saw_Adobe_marker;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// How decoded rows are laid out.
enum class RowLayout { rlBGR, rlRGB, rlGray };

// Takes one decoded row; returns false to stop decoding (the sink keeps its reason).
using RowSink = bool (*)(void* context, const std::uint8_t* row);

// Decodes the rows one by one into row (room for one output row) and hands each to sink. Grey
// layout is for one-component pictures only. scaleDenom 8 decodes at an eighth of the size,
// which reads every scan at a fraction of the work. cmykRow has room for one row of
// four-component samples.
bool DecodeRows(const std::uint8_t* data, std::size_t size, RowLayout layout, unsigned scaleDenom, std::uint8_t* row,
                std::uint8_t* cmykRow, RowSink sink, void* context, ErrorState* state) {
  jpeg_decompress_struct cinfo;
  InitErrors(*state, reinterpret_cast<jpeg_common_struct*>(&cinfo));
  if (setjmp(state->Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(MaxBitmapBytes);
  state->Progress.progress_monitor = LimitScans;
  cinfo.progress = &state->Progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.num_components == 4;
  const bool inverted = cinfo.saw_Adobe_marker;
  cinfo.out_color_space = cmyk ? JCS_CMYK : layout == RowLayout::rlGray ? JCS_GRAYSCALE
                                          : layout == RowLayout::rlRGB  ? JCS_EXT_RGB
                                                                        : JCS_EXT_BGR;
  cinfo.scale_num = 1;
  cinfo.scale_denom = scaleDenom;
  jpeg_start_decompress(&cinfo);
  bool more = true;
  while (more && cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW target = cmyk ? cmykRow : row;
    jpeg_read_scanlines(&cinfo, &target, 1);
    if (cmyk) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
        const std::uint8_t* s = cmykRow + 4 * x;
        // Paper left by each ink, 255 = no ink.
        const unsigned k = inverted ? s[3] : 255u - s[3];
        for (int c = 0; c < 3; ++c) {
          const unsigned paper = inverted ? s[c] : 255u - s[c];
          row[layout == RowLayout::rlRGB ? 3 * x + c : 3 * x + 2 - c] = static_cast<std::uint8_t>((paper * k + 127) / 255);
        }
      }
    }
    more = sink(context, row);
  }
  if (more) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return more;
}

struct EncodeOutput {
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
};

bool EncodePixels(const TBitmap* bitmap, int quality, EncodeOutput* out, ErrorState* state) {
  jpeg_compress_struct cinfo;
  InitErrors(*state, reinterpret_cast<jpeg_common_struct*>(&cinfo));
  if (setjmp(state->Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out->Buffer, &out->Size);
  cinfo.image_width = static_cast<JDIMENSION>(bitmap->Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap->Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap->ScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid JPEG image: " + why); }

}  // namespace

void TJPEGImage::SetData(std::vector<std::uint8_t> data) {
  ErrorState state;
  HeaderInfo info;
  if (!ReadHeader(data.data(), data.size(), &info, &state)) Fail(state.Message);
  if (info.Width <= 0 || info.Height <= 0) Fail("empty picture");
  if (info.Components != 1 && info.Components != 3 && info.Components != 4)
    Fail(std::to_string(info.Components) + " colour components");
  // Refused here already rather than when the pixels are first needed.
  const std::int64_t stride = (std::int64_t{info.Width} * 3 + 3) / 4 * 4;
  if (stride > MaxBitmapBytes / info.Height)
    Fail("a picture of " + std::to_string(info.Width) + " x " + std::to_string(info.Height) +
         " pixels exceeds the bitmap limit of " + std::to_string(MaxBitmapBytes >> 20) + " MiB");
  FData = std::move(data);
  FWidth = info.Width;
  FHeight = info.Height;
  FComponents = info.Components;
  FAdobeMarker = info.Adobe;
  FBitmap.reset();
}

void TJPEGImage::LoadFromStream(TStream& stream) { SetData(ReadRemainingBytes(stream)); }

void TJPEGImage::SaveToStream(TStream& stream) const { stream.WriteBuffer(FData.data(), FData.size()); }

std::unique_ptr<TGraphic> TJPEGImage::Clone() const { return std::make_unique<TJPEGImage>(*this); }

namespace {

// Hands rows to a C++ function; what it raises is kept for the caller, outside libjpeg's jumps.
struct RowCallback {
  const std::function<void(const std::uint8_t*)>* Function;
  std::exception_ptr* Error;
};

bool CallRow(void* context, const std::uint8_t* row) {
  auto* callback = static_cast<RowCallback*>(context);
  try {
    (*callback->Function)(row);
    return true;
  } catch (...) {
    *callback->Error = std::current_exception();
    return false;
  }
}

}  // namespace

void TJPEGImage::Decode(bool toScale, bool rgb, const std::function<void(const std::uint8_t*)>& row) const {
  const RowLayout layout = rgb ? RowLayout::rlRGB : Grayscale() ? RowLayout::rlGray : RowLayout::rlBGR;
  const unsigned scaleDenom = toScale ? 1 : 8;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(FWidth) * 3);
  std::vector<std::uint8_t> cmykRow(CMYK() ? static_cast<std::size_t>(FWidth) * 4 : 0);
  std::exception_ptr error;
  RowCallback callback{&row, &error};
  ErrorState state;
  const bool done = DecodeRows(FData.data(), FData.size(), layout, scaleDenom, buffer.data(), cmykRow.data(), CallRow,
                               &callback, &state);
  if (error) std::rethrow_exception(error);
  if (!done) Fail(state.Message);
}

void TJPEGImage::DIBNeeded() const {
  if (FBitmap || Empty()) return;
  auto bitmap = std::make_shared<TBitmap>(FWidth, FHeight, TPixelFormat::pf24bit);
  const std::size_t rowBytes = static_cast<std::size_t>(FWidth) * 3;
  int y = 0;
  // Grey pictures come out of the decoder as blue-green-red rows with equal channels.
  Decode(true, false, [&](const std::uint8_t* row) {
    if (Grayscale()) {
      std::uint8_t* out = bitmap->ScanLine(y++);
      for (int x = 0; x < FWidth; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
    } else {
      std::copy_n(row, rowBytes, bitmap->ScanLine(y++));
    }
  });
  FBitmap = std::move(bitmap);
}

void TJPEGImage::CheckPixels() const {
  if (FBitmap || Empty()) return;
  Decode(false, false, [](const std::uint8_t*) {});
}

void TJPEGImage::DecodeSampleRows(const std::function<void(const std::uint8_t* row)>& row) const {
  if (Empty()) return;
  Decode(true, !Grayscale(), row);
}

const TBitmap& TJPEGImage::Bitmap() const {
  DIBNeeded();
  if (!FBitmap) throw EInvalidGraphicOperation("An empty JPEG image has no pixels");
  return *FBitmap;
}

void TJPEGImage::DrawInto(TBitmap& target, const TRect& dest, TCopyMode mode) const {
  if (Empty()) return;
  Bitmap().DrawInto(target, dest, mode);
}

void TJPEGImage::SetCompressionQuality(int quality) {
  if (quality < 1 || quality > 100)
    throw EInvalidGraphicOperation("JPEG quality " + std::to_string(quality) + " is outside 1 … 100");
  FCompressionQuality = quality;
}

void TJPEGImage::Compress(const TBitmap& source) {
  if (source.Empty()) throw EInvalidGraphicOperation("An empty bitmap cannot be compressed");
  const TBitmap* rgb = &source;
  TBitmap converted;
  if (source.PixelFormat() != TPixelFormat::pf24bit) {
    converted = source;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    rgb = &converted;
  }
  ErrorState state;
  EncodeOutput out;
  const bool ok = EncodePixels(rgb, FCompressionQuality, &out, &state);
  std::vector<std::uint8_t> data;
  if (ok) data.assign(out.Buffer, out.Buffer + out.Size);
  std::free(out.Buffer);
  if (!ok) throw EInvalidGraphicOperation("JPEG compression failed: " + std::string(state.Message));
  SetData(std::move(data));
}

}  // namespace seitenwerk
