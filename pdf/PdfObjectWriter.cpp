/*
 * Writes numbered PDF objects and streams in the order they are handed over, while worker threads
 * deflate stream data. TkvPDFObjectOutput builds the bytes and passes them on through MarkObject,
 * Append and AppendStream; the writer sends these to the file or its queue, and a buffer keeps
 * them until MoveToFile hands them to the writer. A queue item is either finished text with the
 * offsets of its objects or a stream whose job may still run. Drain writes items from the front,
 * which fixes their file offsets, and WriteXRefAndTrailer comes last, when the offsets are known.
 */
#include "pdf/PdfObjectWriter.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "pdf/ParallelDeflate.h"
#include "pdf/WorkerPool.h"

namespace seitenwerk {

std::string FormatObjHeader(TPdfObjRef obj) { return std::to_string(obj.Number()) + " 0 obj"; }
std::string FormatObjRef(TPdfObjRef obj) { return std::to_string(obj.Number()) + " 0 R"; }

// Eighteen characters, which the caller's CR LF brings to the 20 bytes a cross-reference entry
// must have. Offset 17 in use gives 0000000017 00000 n.
std::string FormatXRefEntry(std::int64_t offset, int generation, char type) {
  char line[40];
  std::snprintf(line, sizeof line, "%010lld %05d %c", static_cast<long long>(offset), generation, type);
  return line;
}

std::string FrameObject(std::string_view text, TPdfObjRef obj, bool closeObject) {
  // The CR LF of EndLine tells a dictionary from a bare value: null for object 7 becomes 7 0 obj,
  // null and endobj on three lines, without brackets.
  const bool dictionary = text.find("\r\n") != std::string_view::npos;
  std::string framed = FormatObjHeader(obj);
  framed += "\r\n";
  if (dictionary) framed += "<<\r\n";
  framed += text;
  if (dictionary) framed += ">>";
  framed += "\r\n";
  if (closeObject) framed += "endobj\r\n";
  return framed;
}

TPdfBytes PdfBytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TPdfBytes PdfBytes(TMemoryStream& stream) { return {stream.Memory(), static_cast<std::size_t>(stream.Size())}; }

std::string TPdfStreamLength::Value() const {
  return Object.Assigned() ? FormatObjRef(Object) : std::to_string(Bytes);
}

// A stream waiting for its place in the file. Job stands after Data, so it is destroyed first and
// its tasks have stopped reading before Data goes.
struct TkvQueuedStream {
  TPdfObjRef Obj;
  TPdfStreamLength Length;
  TPdfStreamDictionary Dictionary;
  std::shared_ptr<TMemoryStream> Data;  // the data as given (the input of Job), or already encoded
  std::unique_ptr<TkvDeflateJob> Job;   // null when Data is written as it is
  std::size_t InputSize = 0;            // bytes of data before encoding
};

// Defined here, below TkvQueuedStream, because destroying the stream an item owns needs the
// complete type.
TkvOutputItem::TkvOutputItem() = default;
TkvOutputItem::TkvOutputItem(TkvOutputItem&&) noexcept = default;
TkvOutputItem& TkvOutputItem::operator=(TkvOutputItem&&) noexcept = default;
TkvOutputItem::~TkvOutputItem() = default;

void TkvPDFObjectOutput::WriteObject(std::string_view text, TPdfObjRef obj, bool closeObject) {
  MarkObject(obj);
  Append(FrameObject(text, obj, closeObject));
}

// May take a new object number for the length, so it is called once per stream. Flate is set when
// the data really is deflated: the caller asks for it and the document has compression on.
TPdfStreamLength TkvPDFObjectOutput::PrepareLength(const TPdfStreamOptions& options) {
  TPdfStreamLength length;
  if (options.Length == TPdfLengthForm::lfIndirect)
    length.Object = options.LengthObject.Assigned() ? options.LengthObject : Document().GetNewObjNo();
  length.Flate = options.Deflate && Document().Compression().Enabled();
  return length;
}

void TkvPDFObjectOutput::EmitStream(TPdfObjRef obj, const TPdfStreamLength& length, std::string_view dictionary,
                                    std::span<TMemoryStream> encoded) {
  WriteObject(dictionary, obj, false);
  Append("stream\r\n");
  for (TMemoryStream& piece : encoded) {
    Append({reinterpret_cast<const char*>(piece.Memory()), piece.Bytes().size()});
    piece = TMemoryStream();
  }
  Append("\r\nendstream\r\nendobj\r\n");
  if (length.Object.Assigned()) WriteObject(std::to_string(length.Bytes), length.Object, true);
}

std::int64_t TkvPDFObjectOutput::WriteStreamObject(TPdfObjRef obj, TPdfBytes data, const TPdfStreamOptions& options,
                                                   const TPdfStreamDictionary& dictionary) {
  TPdfStreamLength length = PrepareLength(options);
  TMemoryStream encoded;
  // No keepAlive is needed, because Result waits here while the caller still holds data.
  if (length.Flate && Document().Compression().ParallelBlocks() && data.size() > kDeflateBlockSize)
    encoded = Document().StartDeflate(data, nullptr)->Result();
  else if (length.Flate)
    // Deflated whole: nothing to share out, so no hand-over to another thread.
    Document().DeflateReuse().Deflate(data, TkvDeflateUnit::duZlibStream, Document().Compression().Level(), encoded);
  else
    encoded.WriteBuffer(data.data(), data.size());
  // Taken before Encrypt, so the stated length holds for encryption that keeps the number of
  // bytes.
  length.Bytes = encoded.Size();
  Document().Encrypt(encoded, obj);
  EmitStream(obj, length, dictionary(length), std::span(&encoded, 1));
  return length.Bytes;
}

void TkvPDFObjectOutput::QueueStreamObject(TPdfObjRef obj, std::shared_ptr<TMemoryStream> data,
                                           const TPdfStreamOptions& options, TPdfStreamDictionary dictionary) {
  if (!data) data = std::make_shared<TMemoryStream>();
  auto stream = std::make_unique<TkvQueuedStream>();
  stream->Obj = obj;
  stream->Length = PrepareLength(options);
  stream->Dictionary = std::move(dictionary);
  // Started before data is moved away below: the job reads the stream's memory and shares its
  // ownership, so the caller must not change the stream afterwards.
  if (stream->Length.Flate) stream->Job = Document().StartDeflate(PdfBytes(*data), data);
  stream->InputSize = data->Bytes().size();
  stream->Data = std::move(data);
  AppendStream(std::move(stream));
}

void TkvPDFObjectOutput::QueueStreamObject(TPdfObjRef obj, std::size_t size, TkvByteSource source,
                                           const TPdfStreamOptions& options, TPdfStreamDictionary dictionary) {
  const TkvCompression& compression = Document().Compression();
  // Without parallel blocks the source runs on this thread and its pieces go through
  // BeginStreamObject, which prepares the length itself; preparing it here too could use up an
  // object number.
  if (!(options.Deflate && compression.Enabled() && compression.ParallelBlocks() && size > kDeflateBlockSize)) {
    const std::unique_ptr<TkvPieceStream> stream = BeginStreamObject(obj, size, options, std::move(dictionary));
    std::vector<std::uint8_t> piece(std::min(size, kDeflateBlockSize));
    for (std::size_t at = 0; at < size; at += piece.size()) {
      const std::size_t length = std::min(piece.size(), size - at);
      source(at, piece.data(), length);
      stream->Write(piece.data(), length);
    }
    stream->Close();
    return;
  }
  auto stream = std::make_unique<TkvQueuedStream>();
  stream->Obj = obj;
  stream->Length = PrepareLength(options);
  stream->Dictionary = std::move(dictionary);
  stream->InputSize = size;
  stream->Job = Document().StartDeflate(size, std::move(source));
  AppendStream(std::move(stream));
}

// How the pieces become the stream's data: kept as they come (data written as given, or small
// enough to deflate whole), cut into deflate blocks, or deflated whole as they come.
enum class TPieceMode { pmKeep, pmBlocks, pmDeflater };

struct TkvPieceStream::TState {
  TkvPDFObjectOutput* Output = nullptr;
  std::unique_ptr<TkvQueuedStream> Stream;
  std::size_t Size = 0;
  std::size_t Written = 0;
  TPieceMode Mode = TPieceMode::pmKeep;
  std::shared_ptr<TMemoryStream> Kept;
  std::vector<std::uint8_t> Block;
  // Two per thread and two more: 10 for four threads.
  std::size_t MaxPendingBlocks = 0;
  std::unique_ptr<TkvDeflater> Deflater;
};

std::unique_ptr<TkvPieceStream> TkvPDFObjectOutput::BeginStreamObject(TPdfObjRef obj, std::size_t size,
                                                                      const TPdfStreamOptions& options,
                                                                      TPdfStreamDictionary dictionary) {
  auto state = std::make_unique<TkvPieceStream::TState>();
  state->Output = this;
  state->Size = size;
  state->Stream = std::make_unique<TkvQueuedStream>();
  state->Stream->Obj = obj;
  state->Stream->Length = PrepareLength(options);
  state->Stream->Dictionary = std::move(dictionary);
  state->Stream->InputSize = size;
  state->Kept = std::make_shared<TMemoryStream>();
  const TkvCompression& compression = Document().Compression();
  // Streams up to this size stay in pmKeep, where Close starts one task for the whole data. The
  // limit also gives pmBlocks at least two blocks, which a job fed block by block needs to get its
  // header and trailer.
  if (state->Stream->Length.Flate && size > kDeflateBlockSize) {
    if (compression.ParallelBlocks()) {
      state->Mode = TPieceMode::pmBlocks;
      state->Stream->Job = Document().StartBlockDeflate();
      state->Block.reserve(kDeflateBlockSize);
      // A few blocks per thread keep every thread busy while the next ones are made.
      state->MaxPendingBlocks = 2 * static_cast<std::size_t>(Document().DeflateThreads()) + 2;
    } else if (compression.Level() != TkvCompressionLevel::clFastest) {
      state->Mode = TPieceMode::pmDeflater;
      state->Deflater = std::make_unique<TkvDeflater>(*state->Kept, compression.Level());
    }
  }
  return std::unique_ptr<TkvPieceStream>(new TkvPieceStream(std::move(state)));
}

TkvPieceStream::TkvPieceStream(std::unique_ptr<TState> state) : FState(std::move(state)) {}

TkvPieceStream::~TkvPieceStream() = default;

void TkvPieceStream::Write(const std::uint8_t* data, std::size_t size) {
  TState& s = *FState;
  if (size > s.Size - s.Written) throw std::logic_error("More stream data than announced");
  s.Written += size;
  switch (s.Mode) {
    case TPieceMode::pmKeep: s.Kept->WriteBuffer(data, size); break;
    case TPieceMode::pmDeflater: s.Deflater->Write(data, size); break;
    case TPieceMode::pmBlocks:
      while (size > 0) {
        const std::size_t take = std::min(size, kDeflateBlockSize - s.Block.size());
        s.Block.insert(s.Block.end(), data, data + take);
        data += take;
        size -= take;
        // Written already counts the whole call, so the input must be used up as well. For 512 KiB
        // in one call the first block leaves 256 KiB to go and is not last, the second is.
        const bool last = size == 0 && s.Written == s.Size;
        if (s.Block.size() == kDeflateBlockSize || last) {
          // Holds the caller back before a block is added, so at most MaxPendingBlocks + 1 are
          // waiting or being deflated.
          s.Stream->Job->WaitForPending(s.MaxPendingBlocks);
          s.Stream->Job->AddBlock(std::move(s.Block), last);
          // A moved-from vector has no promised contents, and the next round relies on an empty
          // one.
          s.Block = std::vector<std::uint8_t>();
          if (!last) s.Block.reserve(kDeflateBlockSize);
        }
      }
      break;
  }
}

// Must be called once, after the announced bytes are written: this puts the stream into the
// output, behind whatever was written there since BeginStreamObject. A stream dropped without
// Close is not added to the output.
void TkvPieceStream::Close() {
  TState& s = *FState;
  if (s.Written != s.Size) throw std::logic_error("Less stream data than announced");
  TkvQueuedStream& stream = *s.Stream;
  switch (s.Mode) {
    case TPieceMode::pmKeep:
      if (stream.Length.Flate) stream.Job = s.Output->Document().StartDeflate(PdfBytes(*s.Kept), s.Kept);
      stream.Data = std::move(s.Kept);
      break;
    case TPieceMode::pmDeflater:
      // Finish comes before the move, because the deflater writes its remaining output into Kept.
      s.Deflater->Finish();
      stream.Data = std::move(s.Kept);
      break;
    case TPieceMode::pmBlocks: break;
  }
  s.Output->AppendStream(std::move(s.Stream));
}

TkvPDFObjectWriter::TkvPDFObjectWriter(TStream& output)
    : TkvPDFObjectOutput(*this), FFile(&output), FStart(output.Size()), FPool(std::make_unique<TkvWorkerPool>(0)) {
  output.Seek(0, TSeekOrigin::soEnd);
}

TkvPDFObjectWriter::~TkvPDFObjectWriter() = default;

std::int64_t TkvPDFObjectWriter::OutputSize() {
  Drain(true);
  return FFile->Size() - FStart;
}

void TkvPDFObjectWriter::AddXRefEntry(std::int64_t offset, TPdfObjRef obj) {
  if (!obj.Assigned()) return;
  const auto index = static_cast<std::size_t>(obj.Number());
  // -1 marks a number without an object; a gap such as the one left by writing object 9 before 8
  // is filled with it.
  if (FXRefTable.size() <= index) FXRefTable.resize(index + 1, -1);
  FXRefTable[index] = offset;
}

// Keeps a pointer to compression, which must outlive its use by the writer.
void TkvPDFObjectWriter::SetStreamEncoding(const TkvCompression& compression, TPdfStreamEncryptor encryptor) {
  FCompression = &compression;
  FEncryptor = std::move(encryptor);
  // Jobs in the queue belong to the present pool, so they are finished before it is replaced.
  Drain(true);
  const int cores = UsableCores();
  const int threads = compression.Threads() > 0 ? std::min(compression.Threads(), cores) : cores;
  // One thread deflates on the caller's thread, exactly as a writer without threads.
  FPool = std::make_unique<TkvWorkerPool>(threads > 1 ? threads : 0);
}

std::unique_ptr<TkvDeflateJob> TkvPDFObjectWriter::StartDeflate(std::size_t size, TkvByteSource source) {
  return std::make_unique<TkvDeflateJob>(*FPool, size, std::move(source), FCompression->Level(),
                                         FCompression->ParallelBlocks(), &FDeflateReuse);
}

std::unique_ptr<TkvDeflateJob> TkvPDFObjectWriter::StartBlockDeflate() {
  return std::make_unique<TkvDeflateJob>(*FPool, FCompression->Level(), &FDeflateReuse);
}

int TkvPDFObjectWriter::DeflateThreads() const { return FPool->Threads(); }

std::unique_ptr<TkvDeflateJob> TkvPDFObjectWriter::StartDeflate(TPdfBytes data, std::shared_ptr<const void> keepAlive) {
  return std::make_unique<TkvDeflateJob>(*FPool, data, std::move(keepAlive), FCompression->Level(),
                                         FCompression->ParallelBlocks(), &FDeflateReuse);
}

void TkvPDFObjectWriter::Append(std::string_view bytes) {
  if (Direct())
    FFile->WriteBuffer(bytes.data(), bytes.size());
  else
    ReadyTail().Bytes += bytes;
}

void TkvPDFObjectWriter::MarkObject(TPdfObjRef obj) {
  if (Direct()) {
    AddXRefEntry(FFile->Size() - FStart, obj);
  } else {
    TkvOutputItem& tail = ReadyTail();
    // The place in the file is not known yet, so the offset counts from the start of the item;
    // WriteItem adds the rest.
    tail.Objects.emplace_back(tail.Bytes.size(), obj);
  }
}

TkvOutputItem& TkvPDFObjectWriter::ReadyTail() {
  // An item holds text or a stream, so text after a stream starts a new item and keeps its place
  // in the order.
  if (FQueue.empty() || FQueue.back().Stream) FQueue.emplace_back();
  return FQueue.back();
}

void TkvPDFObjectWriter::AppendStream(std::unique_ptr<TkvQueuedStream> stream) {
  // Counted before Drain, which may write this stream at once and subtract it again.
  FQueuedInput += stream->InputSize;
  ++FQueuedStreams;
  TkvOutputItem item;
  item.Stream = std::move(stream);
  FQueue.push_back(std::move(item));
  Drain(false);
}

void TkvPDFObjectWriter::AppendItems(std::vector<TkvOutputItem>& items) {
  for (TkvOutputItem& item : items) {
    if (item.Stream) {
      AppendStream(std::move(item.Stream));
    } else if (Direct()) {
      WriteItem(item);
    } else {
      FQueue.push_back(std::move(item));
    }
  }
  items.clear();
  Drain(false);
}

void TkvPDFObjectWriter::Drain(bool wait) {
  // Bounded, so that pages do not pile up in memory while the threads deflate: a few streams
  // per thread, and beyond this many bytes of their data only the newest stream (a picture whose
  // rows the threads read from it keeps its pixels until they are deflated). That one is enough
  // to keep the threads busy while the next picture loads.
  constexpr std::size_t kMaxQueuedInput = 16u << 20;
  const std::size_t maxStreams = 2 * static_cast<std::size_t>(FPool->Threads()) + 2;
  while (!FQueue.empty()) {
    TkvOutputItem& head = FQueue.front();
    // Worked out anew for each item, as writing a stream lowers both counts. Four threads allow 10
    // streams.
    const bool full = (FQueuedInput > kMaxQueuedInput && FQueuedStreams > 1) || FQueuedStreams > maxStreams;
    // Stops at a stream still being deflated, unless everything is to be written or the queue is
    // full; writing it then waits for its job. Text and streams without a job do not hold up the
    // queue.
    if (head.Stream && head.Stream->Job && !head.Stream->Job->Ready() && !wait && !full) return;
    TkvOutputItem item = std::move(head);
    FQueue.pop_front();
    WriteItem(item);
  }
}

void TkvPDFObjectWriter::WriteItem(TkvOutputItem& item) {
  FWritingQueue = true;
  // Clears the flag on every way out, also when a failed job raises its error.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FWritingQueue};
  if (!item.Stream) {
    const std::int64_t start = FFile->Size() - FStart;
    // An object 40 bytes into an item that starts at 1000 gets offset 1040.
    for (const auto& [offset, obj] : item.Objects) AddXRefEntry(start + static_cast<std::int64_t>(offset), obj);
    FFile->WriteBuffer(item.Bytes.data(), item.Bytes.size());
    return;
  }
  TkvQueuedStream& stream = *item.Stream;
  FQueuedInput -= stream.InputSize;
  --FQueuedStreams;
  // Encryption works on one buffer, so with an encryptor the pieces are joined by Result below.
  if (stream.Job && !FEncryptor) {
    // Deflated blocks go to the file one by one; joined first, a large picture's data would be
    // held twice.
    std::vector<TMemoryStream> pieces = stream.Job->Pieces();
    stream.Length.Bytes = 0;
    for (const TMemoryStream& piece : pieces) stream.Length.Bytes += static_cast<std::int64_t>(piece.Bytes().size());
    EmitStream(stream.Obj, stream.Length, stream.Dictionary(stream.Length), pieces);
    return;
  }
  TMemoryStream encoded = stream.Job ? stream.Job->Result() : std::move(*stream.Data);
  stream.Data.reset();
  stream.Length.Bytes = encoded.Size();
  Encrypt(encoded, stream.Obj);
  EmitStream(stream.Obj, stream.Length, stream.Dictionary(stream.Length), std::span(&encoded, 1));
}

// The comment line of bytes above 127 tells programs that the file is binary.
void TkvPDFObjectWriter::WriteHeader() { WriteText("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"); }

void TkvPDFObjectWriter::WriteXRefAndTrailer(const std::string& trailerEntries) {
  Drain(true);
  FXRefTable.resize(static_cast<std::size_t>(FLastObjNo) + 1, -1);
  // A number given out but not written gets a null object, so that each entry in use points to an
  // object.
  for (int objNo = 1; objNo <= FLastObjNo; ++objNo)
    if (FXRefTable[static_cast<std::size_t>(objNo)] < 0) WriteObject("null", TPdfObjRef(objNo), true);

  // Taken after the null objects and before the table, since startxref must give the table's own
  // offset.
  const std::int64_t start = OutputSize();
  const int size = FLastObjNo + 1;
  // Entry 0 heads the list of free objects, with generation 65535. With 5 objects the table covers
  // 0 to 5 and size is 6.
  std::string text = "xref\r\n0 " + std::to_string(size) + "\r\n" + FormatXRefEntry(0, 65535, 'f') + "\r\n";
  for (int objNo = 1; objNo < size; ++objNo)
    text += FormatXRefEntry(FXRefTable[static_cast<std::size_t>(objNo)], 0, 'n') + "\r\n";
  text += "trailer\r\n<<\r\n" + trailerEntries + "\r\n>>\r\nstartxref\r\n" + std::to_string(start) + "\r\n%%EOF";
  WriteText(text);
}

void TkvPDFObjectBuffer::Append(std::string_view bytes) { ReadyTail().Bytes += bytes; }

void TkvPDFObjectBuffer::MarkObject(TPdfObjRef obj) {
  TkvOutputItem& tail = ReadyTail();
  tail.Objects.emplace_back(tail.Bytes.size(), obj);
}

void TkvPDFObjectBuffer::AppendStream(std::unique_ptr<TkvQueuedStream> stream) {
  TkvOutputItem item;
  item.Stream = std::move(stream);
  FItems.push_back(std::move(item));
}

TkvOutputItem& TkvPDFObjectBuffer::ReadyTail() {
  if (FItems.empty() || FItems.back().Stream) FItems.emplace_back();
  return FItems.back();
}

// The offsets in FItems count from their items, so the buffer can be filled before its place in
// the file is known; AppendItems leaves FItems empty.
void TkvPDFObjectBuffer::MoveToFile() { Document().AppendItems(FItems); }

}  // namespace seitenwerk
