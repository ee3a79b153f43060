/*
 * Implements byte streams over a growing memory buffer and over POSIX file handles. The base class
 * builds its exact reads, exact writes and copying on the virtual Read, Write and Seek, so a
 * derived stream may return a short count and the base turns it into an exception. Reads and
 * writes share one position per stream, so a caller that switches between them has to seek first.
 */
#include "platform/base/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Exceptions.h"
#include "platform/base/FileCreation.h"

namespace seitenwerk {

// Moves to the end to learn the size and then restores the position, so it needs a stream that can
// seek.
std::int64_t TStream::Size() {
  const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

// A zero count never reaches Read, so an empty vector's null data pointer is fine here.
void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// Copies in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. If the source
// ends early, ReadBuffer raises, and the chunks already written stay in this stream. An empty
// source with count 0 copies nothing and returns 0.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
  std::int64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek may leave the position beyond the end; without this test the subtraction below would wrap
  // around.
  if (FPosition >= FData.size()) return 0;
  const std::size_t n = std::min(count, FData.size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // Writing beyond the end fills the gap with zeros: with 4 bytes held and position 10, writing 2
  // bytes gives size 12 and zeros at 4 to 9.
  if (FPosition + count > FData.size()) FData.resize(FPosition + count);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(FPosition);
  if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(FData.size());
  const std::int64_t target = base + offset;
  if (target < 0) throw EStreamError("Invalid stream position");
  FPosition = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<std::size_t>(size));
  // Shrinking pulls the position back to the new end; growing leaves it where it was.
  FPosition = std::min(FPosition, FData.size());
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.Size();
  FData.resize(static_cast<std::size_t>(size));
  source.ReadBuffer(FData.data(), FData.size());
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  FData = ReadFileBytes(fileName);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const { dest.WriteBuffer(FData.data(), FData.size()); }

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, TFileMode::fmCreate);
  SaveToStream(file);
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
  int flags = O_CLOEXEC;
  bool creating = false;
  switch (mode) {
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenWrite: flags |= O_WRONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; creating = true; break;
    case TFileMode::fmCreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; creating = true; break;
  }
  const auto fail = [&](const std::string& reason) {
    if (creating) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
  };
  // A successful BeginFileCreation is paired with EndFileCreation below, before any failure is
  // raised, so a failed open does not leave the creation pending.
  if (creating && !BeginFileCreation()) fail("The program is ending");
  // Without blocking: opening a FIFO for reading would wait for a writer forever. Only regular
  // files are streams of this kind.
  FHandle = ::open(fileName.c_str(), flags | O_NONBLOCK, 0666);
  // Saved at once, because later calls may overwrite errno before the message is built.
  const int error = errno;
  if (creating) EndFileCreation();
  if (FHandle < 0) fail(std::strerror(error));
  struct stat status {};
  // The destructor does not run when a constructor throws, so the handle has to be closed here
  // before raising.
  if (::fstat(FHandle, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    fail("Not a regular file");
  }
  ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// One read call may deliver less than asked, so the loop goes on until count is reached. An
// interrupted call is repeated; end of file or an error stops the loop, and the short count makes
// ReadBuffer raise.
std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(FHandle, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Continues after partial writes in the same way; an error shows up as a short count, which
// WriteBuffer turns into EWriteError.
std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(FHandle, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(FHandle, offset, whence);
  if (result < 0) throw EStreamError("Invalid stream position");
  return result;
}

std::int64_t TFileStream::Size() {
  struct stat status {};
  if (::fstat(FHandle, &status) != 0) throw EStreamError("Cannot read the file size");
  return status.st_size;
}

// Unlike the memory stream, this leaves the position unchanged even when the file becomes shorter
// than it.
void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(FHandle, size) != 0) throw EStreamError("Cannot set the file size");
}

// The size is taken once before reading, so a file that shrinks in between raises EReadError.
std::vector<std::uint8_t> ReadFileBytes(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace seitenwerk
