#include "pdf/DeflateReuse.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pdf/ParallelDeflate.h"
#include "pdf/PdfObjectWriter.h"
#include "tests/support/CompressibleBytes.h"

namespace seitenwerk {

namespace {

using testing_support::CompressibleBytes;

std::string Direct(const std::vector<std::uint8_t>& input, TkvDeflateUnit unit, TkvCompressionLevel level) {
  TMemoryStream out;
  DeflateUnit(input, unit, level, out);
  return out.AsString();
}

std::string Reused(TkvDeflateReuse& reuse, const std::vector<std::uint8_t>& input, TkvDeflateUnit unit,
                   TkvCompressionLevel level) {
  TMemoryStream out;
  out.WriteString("x");  // output is added after what dest holds
  const std::int64_t added = reuse.Deflate(input, unit, level, out);
  const std::string all = out.AsString();
  EXPECT_EQ(all.substr(0, 1), "x");
  EXPECT_EQ(added, static_cast<std::int64_t>(all.size()) - 1);
  return all.substr(1);
}

}  // namespace

// An input met again takes the earlier output, which is what deflating it gives; an input that
// differs in its bytes, its unit or its level does not.
TEST(DeflateReuse, AnEqualInputTakesTheEarlierOutputAndNothingElseDoes) {
  const std::vector<std::uint8_t> a = CompressibleBytes(70000, 1);
  std::vector<std::uint8_t> b = a;
  b[b.size() / 2] ^= 1;
  const TkvDeflateUnit units[] = {TkvDeflateUnit::duZlibStream, TkvDeflateUnit::duRawBlock,
                                  TkvDeflateUnit::duLastRawBlock};
  const TkvCompressionLevel levels[] = {TkvCompressionLevel::clFastest, TkvCompressionLevel::clNormal,
                                        TkvCompressionLevel::clMaxCompress};
  for (TkvDeflateUnit unit : units)
    for (TkvCompressionLevel level : levels) {
      SCOPED_TRACE(testing::Message() << "unit " << static_cast<int>(unit) << " level " << static_cast<int>(level));
      TkvDeflateReuse reuse;
      const std::string first = Reused(reuse, a, unit, level);
      EXPECT_EQ(first, Direct(a, unit, level));
      EXPECT_EQ(reuse.Reused(), 0u);
      EXPECT_EQ(Reused(reuse, a, unit, level), first);
      EXPECT_EQ(reuse.Reused(), 1u);
      EXPECT_EQ(Reused(reuse, b, unit, level), Direct(b, unit, level));
      EXPECT_EQ(reuse.Reused(), 1u);
    }
  TkvDeflateReuse reuse;
  Reused(reuse, a, TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clMaxCompress);
  EXPECT_EQ(Reused(reuse, a, TkvDeflateUnit::duRawBlock, TkvCompressionLevel::clMaxCompress),
            Direct(a, TkvDeflateUnit::duRawBlock, TkvCompressionLevel::clMaxCompress));
  EXPECT_EQ(Reused(reuse, a, TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clNormal),
            Direct(a, TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clNormal));
  EXPECT_EQ(reuse.Reused(), 0u);
}

// Threads that meet the same input at once deflate it once: the others wait for its output.
TEST(DeflateReuse, ThreadsThatMeetOneInputDeflateItOnce) {
  const std::vector<std::uint8_t> input = CompressibleBytes(300000, 2);
  const std::string expected = Direct(input, TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clMaxCompress);
  TkvDeflateReuse reuse;
  std::vector<std::string> outputs(8);
  std::vector<std::thread> threads;
  for (std::string& output : outputs)
    threads.emplace_back([&] {
      output = Reused(reuse, input, TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clMaxCompress);
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& output : outputs) EXPECT_EQ(output, expected);
  EXPECT_EQ(reuse.Reused(), 7u);
}

// Outputs are kept up to a bound: inputs met before it is reached are still found, later ones
// are deflated every time.
TEST(DeflateReuse, OutputsAreKeptUpToABound) {
  TkvDeflateReuse reuse;
  // Stored output is a little larger than its input, so these fill the bound.
  constexpr std::size_t kSize = 256 * 1024;
  std::vector<std::vector<std::uint8_t>> inputs;
  for (std::size_t kept = 0; kept <= TkvDeflateReuse::kKeptBytes; kept += kSize) {
    inputs.push_back(CompressibleBytes(kSize, static_cast<std::uint32_t>(inputs.size() + 10)));
    Reused(reuse, inputs.back(), TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clFastest);
  }
  EXPECT_EQ(reuse.Reused(), 0u);
  const std::string last = Reused(reuse, inputs.back(), TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clFastest);
  EXPECT_EQ(last, Direct(inputs.back(), TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clFastest));
  EXPECT_EQ(reuse.Reused(), 0u);
  Reused(reuse, inputs.front(), TkvDeflateUnit::duZlibStream, TkvCompressionLevel::clFastest);
  EXPECT_EQ(reuse.Reused(), 1u);
}

// In a document, streams with equal data (a picture drawn again, whole or in blocks) are deflated
// once and written with the bytes that deflating each gives, on the writing thread and on four.
TEST(DeflateReuse, EqualStreamsOfADocumentAreDeflatedOnce) {
  const std::vector<std::uint8_t> small = CompressibleBytes(5000, 3);
  const std::vector<std::uint8_t> large = CompressibleBytes(3 * kDeflateBlockSize + 17, 4);
  auto write = [&](int threads, std::size_t& reused) {
    TMemoryStream out;
    TkvCompression compression;
    compression.SetThreads(threads);
    TkvPDFObjectWriter writer(out);
    writer.SetStreamEncoding(compression, nullptr);
    TkvPDFObjectBuffer page(writer);
    auto dictionary = [](const TPdfStreamLength& length) { return "/Length " + length.Value() + "\r\n"; };
    for (int copy = 0; copy < 2; ++copy) {
      auto data = std::make_shared<TMemoryStream>();
      data->WriteBuffer(small.data(), small.size());
      page.QueueStreamObject(writer.GetNewObjNo(), data, TPdfStreamOptions::Deflated(), dictionary);
      page.QueueStreamObject(
          writer.GetNewObjNo(), large.size(),
          [&](std::size_t offset, std::uint8_t* to, std::size_t size) {
            std::copy_n(large.begin() + static_cast<std::ptrdiff_t>(offset), size, to);
          },
          TPdfStreamOptions::Deflated(), dictionary);
      page.MoveToFile();
    }
    writer.WriteStreamObject(writer.GetNewObjNo(), small, TPdfStreamOptions::Deflated(), dictionary);
    writer.WriteXRefAndTrailer("/Size " + std::to_string(writer.LastObj().Number() + 1));
    reused = writer.DeflateReuse().Reused();
    return out.AsString();
  };
  std::size_t reusedByOne = 0, reusedByFour = 0;
  const std::string one = write(1, reusedByOne);
  EXPECT_EQ(write(4, reusedByFour), one);
  // The small stream twice more, the four blocks of the large one once more.
  EXPECT_EQ(reusedByOne, 6u);
  EXPECT_EQ(reusedByFour, 6u);
  // Every copy holds the bytes of its own deflate.
  TMemoryStream whole;
  DeflateBytes(small.data(), small.size(), whole, TkvCompressionLevel::clMaxCompress);
  std::size_t copies = 0;
  for (std::size_t at = one.find(whole.AsString()); at != std::string::npos; at = one.find(whole.AsString(), at + 1))
    ++copies;
  EXPECT_EQ(copies, 3u);
}

}  // namespace seitenwerk
