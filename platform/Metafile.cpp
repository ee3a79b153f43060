/*
 * Loads a picture from a stream, keeping enhanced data as it is and converting Windows data to
 * enhanced form while also retaining the source bytes. Both paths replace the members only after
 * parsing, so an exception there leaves the previous picture intact. Saving writes one of the two
 * buffers, or nothing when that buffer is empty.
 */
#include "platform/Metafile.h"

#include <cstdlib>

#include "platform/Arithmetic.h"
#include "platform/EmfReader.h"
#include "platform/Exceptions.h"
#include "platform/Screen.h"
#include "platform/Streams.h"
#include "platform/WmfConverter.h"

int HundredthsOfMillimetreToPixels(std::int64_t hundredths) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(hundredths) * ScreenPixelsPerInch() / 2540.0));
}

int PixelsToHundredthsOfMillimetre(std::int64_t pixels) {
  return static_cast<int>(RoundHalfEven(static_cast<double>(pixels) * 2540.0 / ScreenPixelsPerInch()));
}

void TMetafile::LoadFromStream(TStream& stream) {
  std::vector<std::uint8_t> bytes = ReadRemainingBytes(stream);
  if (IsEnhancedMetafile(bytes)) return LoadFromEmfData(std::move(bytes));
  if (!IsWindowsMetafile(bytes)) throw EMetafileError("Not a metafile");
  TWmfConversion converted = ConvertWmfToEmf(bytes);
  FEmf = std::move(converted.Emf);
  FWmf = std::move(bytes);
  FWidth = converted.Width;
  FHeight = converted.Height;
}

void TMetafile::LoadFromEmfData(std::vector<std::uint8_t> emf) {
  const TEmfReader reader(emf);
  // The frame is inclusive at both ends; an upside-down frame still tells the size.
  const TRect& frame = reader.Header().Frame;
  // Adding 1 counts both edges: 0 to 2539 spans 2540 units, which is 96 pixels at 96 per inch.
  // Widening to 64 bits before subtracting avoids overflow with extreme coordinates.
  const int width = HundredthsOfMillimetreToPixels(std::llabs(std::int64_t{frame.Right} - frame.Left) + 1);
  const int height = HundredthsOfMillimetreToPixels(std::llabs(std::int64_t{frame.Bottom} - frame.Top) + 1);
  // The sizes are computed before this move because the reader was built on emf.
  FEmf = std::move(emf);
  FWmf.clear();
  FWidth = width;
  FHeight = height;
}

void TMetafile::SaveToStream(TStream& stream) const {
  const std::vector<std::uint8_t>& bytes = Enhanced() ? FEmf : FWmf;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), bytes.size());
}

std::unique_ptr<TGraphic> TMetafile::Clone() const { return std::make_unique<TMetafile>(*this); }

void TMetafile::Clear() {
  FEmf.clear();
  FWmf.clear();
  FWidth = 0;
  FHeight = 0;
}
