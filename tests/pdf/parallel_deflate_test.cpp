#include "pdf/ParallelDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/PdfObjectWriter.h"
#include "platform/base/Clock.h"
#include "tests/pdf/image_documents.h"
#include "tests/support/CompressibleBytes.h"

namespace seitenwerk {

namespace {

using testing_support::CompressibleBytes;

std::vector<std::uint8_t> Inflated(const TMemoryStream& zlibStream, std::size_t expectedSize) {
  std::vector<std::uint8_t> out(expectedSize + 1);
  uLongf size = static_cast<uLongf>(out.size());
  // uncompress checks the header and the Adler-32 trailer too.
  EXPECT_EQ(uncompress(out.data(), &size, zlibStream.Memory(), static_cast<uLong>(zlibStream.Bytes().size())), Z_OK);
  out.resize(size);
  return out;
}

std::string Bytes(const TMemoryStream& stream) { return stream.AsString(); }

TEST(ParallelDeflate, BlocksJoinIntoOneValidZlibStream) {
  const std::size_t sizes[] = {0, 1000, kDeflateBlockSize, kDeflateBlockSize + 1, 3 * kDeflateBlockSize + 17};
  const TkvCompressionLevel levels[] = {TkvCompressionLevel::clFastest, TkvCompressionLevel::clNormal,
                                        TkvCompressionLevel::clMaxCompress};
  TkvWorkerPool inline_(0), threads(3);
  for (const std::size_t size : sizes)
    for (const TkvCompressionLevel level : levels) {
      const std::vector<std::uint8_t> data = CompressibleBytes(size);
      TMemoryStream whole;
      DeflateBytes(data.data(), data.size(), whole, level);
      const std::string context = std::to_string(size) + " bytes, level " + std::to_string(static_cast<int>(level));

      // Deflated whole, the bytes are those of the single-threaded writer, on any pool.
      for (TkvWorkerPool* pool : {&inline_, &threads})
        EXPECT_EQ(Bytes(TkvDeflateJob(*pool, data, nullptr, level, false).Result()), Bytes(whole)) << context;

      const TMemoryStream blocks = TkvDeflateJob(threads, data, nullptr, level, true).Result();
      EXPECT_EQ(Inflated(blocks, size), data) << context;
      // The cut depends on the size only: no thread count changes a byte.
      EXPECT_EQ(Bytes(TkvDeflateJob(inline_, data, nullptr, level, true).Result()), Bytes(blocks)) << context;
      if (size <= kDeflateBlockSize) {
        EXPECT_EQ(Bytes(blocks), Bytes(whole)) << context;
      }
    }
}

// A stream written in pieces, or made range by range by a source on the deflating threads, gives
// the file QueueStreamObject gives for the same data, whatever the cut into pieces, the level,
// the block setting, the threads or the compression switch.
TEST(ParallelDeflate, PiecesGiveTheBytesOfTheWholeData) {
  constexpr std::size_t kFromSource = std::numeric_limits<std::size_t>::max();
  const std::size_t sizes[] = {0, 1000, kDeflateBlockSize, kDeflateBlockSize + 1, 3 * kDeflateBlockSize + 17};
  auto write = [](const std::vector<std::uint8_t>& data, const TkvCompression& compression, std::size_t piece) {
    TMemoryStream out;
    TkvPDFObjectWriter writer(out);
    writer.SetStreamEncoding(compression, nullptr);
    TkvPDFObjectBuffer page(writer);
    const auto dictionary = [](const TPdfStreamLength& length) {
      return "/Length " + length.Value() + (length.Flate ? "/Filter/FlateDecode" : "") + "\r\n";
    };
    for (int i = 0; i < 2; ++i) {
      if (piece == 0) {
        auto whole = std::make_shared<TMemoryStream>();
        whole->WriteBuffer(data.data(), data.size());
        page.QueueStreamObject(writer.GetNewObjNo(), whole, TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect),
                               dictionary);
      } else if (piece == kFromSource) {
        page.QueueStreamObject(
            writer.GetNewObjNo(), data.size(),
            [&data](std::size_t offset, std::uint8_t* out, std::size_t size) {
              if (offset > data.size() || size > data.size() - offset) throw std::logic_error("Beyond the data");
              std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), size, out);
            },
            TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect), dictionary);
      } else {
        const auto stream = page.BeginStreamObject(writer.GetNewObjNo(), data.size(),
                                                   TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect), dictionary);
        for (std::size_t at = 0; at < data.size(); at += piece)
          stream->Write(data.data() + at, std::min(piece, data.size() - at));
        stream->Close();
      }
      writer.WriteObject("/Type/Page\r\n", writer.GetNewObjNo(), true);
      page.MoveToFile();
    }
    writer.WriteXRefAndTrailer("/Size " + std::to_string(writer.LastObj().Number() + 1));
    return out.AsString();
  };
  for (const std::size_t size : sizes)
    for (const TkvCompressionLevel level : {TkvCompressionLevel::clFastest, TkvCompressionLevel::clMaxCompress})
      for (const bool blocks : {false, true})
        for (const bool enabled : {false, true}) {
          const std::vector<std::uint8_t> data = CompressibleBytes(size);
          TkvCompression compression;
          compression.SetLevel(level);
          compression.SetParallelBlocks(blocks);
          compression.SetEnabled(enabled);
          compression.SetThreads(1);
          const std::string expected = write(data, compression, 0);
          for (const int threads : {1, 3})
            for (const std::size_t piece : {std::size_t{7777}, kDeflateBlockSize + 3, kFromSource}) {
              compression.SetThreads(threads);
              EXPECT_EQ(write(data, compression, piece), expected)
                  << size << " bytes, level " << static_cast<int>(level) << ", blocks " << blocks << ", enabled "
                  << enabled << ", " << threads << " threads, pieces of " << piece;
            }
        }
}

// Pieces must add up to what was announced.
TEST(ParallelDeflate, PiecesThatMissTheAnnouncedSizeAreRefused) {
  TMemoryStream out;
  TkvPDFObjectWriter writer(out);
  const auto dictionary = [](const TPdfStreamLength& length) { return "/Length " + length.Value() + "\r\n"; };
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  const auto shortStream = writer.BeginStreamObject(writer.GetNewObjNo(), 4, TPdfStreamOptions::Deflated(), dictionary);
  shortStream->Write(bytes, 3);
  EXPECT_THROW(shortStream->Close(), std::logic_error);
  const auto longStream = writer.BeginStreamObject(writer.GetNewObjNo(), 2, TPdfStreamOptions::Deflated(), dictionary);
  EXPECT_THROW(longStream->Write(bytes, 4), std::logic_error);
}

// A source that fails on a deflating thread fails the stream where its bytes are asked for.
TEST(ParallelDeflate, AFailingSourceFailsTheJob) {
  TkvWorkerPool threads(3);
  TkvDeflateJob job(
      threads, 3 * kDeflateBlockSize,
      [](std::size_t offset, std::uint8_t* out, std::size_t size) {
        if (offset >= kDeflateBlockSize) throw std::runtime_error("unreadable row");
        std::fill_n(out, size, std::uint8_t{7});
      },
      TkvCompressionLevel::clMaxCompress, true);
  EXPECT_THROW(job.Result(), std::runtime_error);
}

// Queued streams wait for their data but keep their place among the objects around them.
TEST(ParallelDeflate, QueuedStreamsKeepTheFileOrder) {
  const std::vector<std::uint8_t> big = CompressibleBytes(2 * kDeflateBlockSize + 5);
  auto write = [&](int threads) {
    TMemoryStream out;
    TkvCompression compression;
    compression.SetThreads(threads);
    compression.SetParallelBlocks(false);
    TkvPDFObjectWriter writer(out);
    writer.SetStreamEncoding(compression, nullptr);
    writer.WriteHeader();
    TkvPDFObjectBuffer page(writer);
    for (int i = 0; i < 6; ++i) {
      const TPdfObjRef image = writer.GetNewObjNo();
      auto data = std::make_shared<TMemoryStream>();
      data->WriteBuffer(big.data(), big.size() - static_cast<std::size_t>(i));
      page.QueueStreamObject(image, data, TPdfStreamOptions::Deflated(TPdfLengthForm::lfIndirect),
                             [](const TPdfStreamLength& length) { return "/Length " + length.Value() + "\r\n"; });
      writer.WriteObject("/Type/Page\r\n", writer.GetNewObjNo(), true);
      page.MoveToFile();
    }
    for (int n = 1; n <= 5; ++n) writer.WriteObject("0", TPdfObjRef(n), true);
    writer.WriteXRefAndTrailer("/Size " + std::to_string(writer.LastObj().Number() + 1));
    return out.AsString();
  };
  const std::string one = write(1);
  EXPECT_EQ(write(4), one);
  // The page object, then the page's image and its length object, then the next page.
  EXPECT_LT(one.find("\n8 0 obj"), one.find("\n6 0 obj"));
  EXPECT_LT(one.find("\n6 0 obj"), one.find("\n7 0 obj"));
  EXPECT_LT(one.find("\n7 0 obj"), one.find("\n11 0 obj"));
  const std::size_t table = one.find("xref\r\n0 24\r\n");
  ASSERT_NE(table, std::string::npos);
  for (int n = 1; n <= 23; ++n) {
    const std::size_t offset = std::stoul(one.substr(table + 12 + 20 * static_cast<std::size_t>(n), 10));
    const std::string header = FormatObjHeader(TPdfObjRef(n)) + "\r\n";
    EXPECT_EQ(one.compare(offset, header.size(), header), 0) << n;
  }
}

// What a source reads (a picture's pixels) stays until its stream is deflated; beyond a few
// megabytes of such data only the newest stream is in flight, so large pictures do not pile up.
TEST(ParallelDeflate, LargeSourcedStreamsAreInFlightOneAtATime) {
  constexpr std::size_t kSize = 17u << 20;
  TMemoryStream out;
  TkvCompression compression;
  compression.SetThreads(3);
  compression.SetLevel(TkvCompressionLevel::clNormal);
  TkvPDFObjectWriter writer(out);
  writer.SetStreamEncoding(compression, nullptr);
  TkvPDFObjectBuffer page(writer);
  std::vector<std::weak_ptr<const int>> pictures;
  std::size_t mostInFlight = 0;
  for (int i = 0; i < 4; ++i) {
    auto picture = std::make_shared<const int>(i);
    pictures.push_back(picture);
    page.QueueStreamObject(
        writer.GetNewObjNo(), kSize,
        [picture](std::size_t offset, std::uint8_t* out, std::size_t size) {
          for (std::size_t k = 0; k < size; ++k) out[k] = static_cast<std::uint8_t>((offset + k) / 1000 + *picture);
        },
        TPdfStreamOptions::Deflated(), [](const TPdfStreamLength& length) { return "/Length " + length.Value() + "\r\n"; });
    picture.reset();
    writer.WriteObject("/Type/Page\r\n", writer.GetNewObjNo(), true);
    page.MoveToFile();
    mostInFlight = std::max<std::size_t>(
        mostInFlight, std::count_if(pictures.begin(), pictures.end(), [](const auto& p) { return !p.expired(); }));
  }
  EXPECT_EQ(mostInFlight, 1u);
  writer.WriteXRefAndTrailer("/Size " + std::to_string(writer.LastObj().Number() + 1));
  for (const auto& picture : pictures) EXPECT_TRUE(picture.expired());
}

// A document given up while its streams are still being deflated frees them cleanly.
TEST(ParallelDeflate, AWriterDroppedWithQueuedStreams) {
  const std::vector<std::uint8_t> big = CompressibleBytes(8 * kDeflateBlockSize);
  TMemoryStream out;
  TkvCompression compression;
  compression.SetThreads(2);
  auto writer = std::make_unique<TkvPDFObjectWriter>(out);
  writer->SetStreamEncoding(compression, nullptr);
  std::vector<std::weak_ptr<TMemoryStream>> queued;
  for (int i = 0; i < 4; ++i) {
    auto data = std::make_shared<TMemoryStream>();
    data->WriteBuffer(big.data(), big.size());
    queued.push_back(data);
    writer->QueueStreamObject(writer->GetNewObjNo(), std::move(data), TPdfStreamOptions::Deflated(),
                              [](const TPdfStreamLength& length) { return "/Length " + length.Value() + "\r\n"; });
  }
  writer.reset();
  // No task still holds a picture's data.
  for (const auto& data : queued) EXPECT_TRUE(data.expired());
}

// A multi-page picture document: the same bytes with one thread and with four when blocks are
// off, a sound file either way, and the pictures come back exact.
TEST(ParallelDeflate, DocumentsWithManyThreads) {
  using namespace image_test;
  testing_support::TempDir dir;
  SetFixedClock(TLocalTime{2026, 12, 22, 4, 15, 0, 60});
  const TBitmap picture = Gradient(700, 500);
  auto write = [&](const std::string& name, int threads, bool blocks) {
    return WritePdf(
        dir, name,
        [&](ImagePdfEngine& e) {
          e.PicturePage(700, 500);
          e.Compression().SetThreads(threads);
          e.Compression().SetParallelBlocks(blocks);
          e.Preferences().SetProcessAfterEachPage(true);
        },
        [&](ImagePdfEngine& e) {
          for (int page = 0; page < 4; ++page) {
            if (page > 0) e.NewPage();
            e.DrawImage(0, 0, picture);
          }
        });
  };
  const Document exact = write("exact1", 1, false);
  EXPECT_EQ(write("exact4", 4, false).Bytes, exact.Bytes);
  const Document blocks = write("blocks4", 4, true);
  EXPECT_EQ(write("blocks1", 1, true).Bytes, blocks.Bytes);
  EXPECT_NE(blocks.Bytes, exact.Bytes);
  for (int page = 1; page <= 4; ++page)
    EXPECT_EQ(FirstDifference(RasterOf(picture), testing_support::RenderWithMutool(blocks.Path, page)), "") << page;
  SetFixedClock(std::nullopt);
}

// Page contents deflate on the worker threads while the next page is made: vector pages with
// contents below and above a block, plain and encrypted, give the bytes of one thread.
TEST(ParallelDeflate, PageContentsWithManyThreads) {
  using namespace image_test;
  testing_support::TempDir dir;
  SetFixedClock(TLocalTime{2026, 12, 22, 4, 15, 0, 60});
  auto write = [&](const std::string& name, int threads, bool encrypted) {
    return WritePdf(
        dir, name,
        [&](ImagePdfEngine& e) {
          e.PicturePage(800, 600);
          e.Compression().SetThreads(threads);
          e.Preferences().SetProcessAfterEachPage(true);
          e.Encryption().SetEnabled(encrypted);
        },
        [&](ImagePdfEngine& e) {
          for (int page = 0; page < 5; ++page) {
            if (page > 0) e.NewPage();
            // Pages 2 and 4 hold several blocks of content.
            const int lines = page % 2 == 1 ? 30000 : 50;
            for (int i = 0; i < lines; ++i) e.Line(i % 800, (i * 7) % 600, (i * 13) % 800, (i * 3 + page) % 600);
          }
        });
  };
  for (const bool encrypted : {false, true}) {
    // One name for both: the file identifier, and so the encryption key, depends on it.
    const std::string name = encrypted ? "rc4" : "plain";
    const Document one = write(name, 1, encrypted);
    EXPECT_EQ(write(name, 4, encrypted).Bytes, one.Bytes) << encrypted;
    EXPECT_GT(one.Bytes.size(), kDeflateBlockSize / 4) << "the long pages' contents are deflated";
  }
  SetFixedClock(std::nullopt);
}

}  // namespace

}  // namespace seitenwerk
