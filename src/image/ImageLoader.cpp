#include "image/ImageLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "image/HexFile.h"
#include "image/ImageTexts.h"
#include "support/AtomicFile.h"
#include "support/Format.h"

namespace vor {

namespace texts = image_texts;

namespace {

OwnedMessage own(const MessagePair& pair) {
  return {std::string(pair.en), std::string(pair.zh)};
}

OwnedMessage fileMessage(const MessagePair& prefix, const std::string& path) {
  auto one = [&](std::string_view head, std::string_view tail) {
    std::string text(head);
    text += '"';
    text += path;
    text += '"';
    text += tail;
    return text;
  };
  return {one(prefix.en, texts::kFailedSuffix.en), one(prefix.zh, texts::kFailedSuffix.zh)};
}

// The size message of a file that does not fit and whose excess is dropped.
OwnedMessage excessClearedMessage(std::span<const uint8_t> image, uint8_t fill) {
  // The jump text is formatted from bytes 1 and 2, high byte first: 0x08 and 0x00 give 8 * 256 + 0
  // = 2048. Reading them needs no size check here because looksLikeEvaluationOutput accepts only
  // images of at least 2049 bytes.
  OwnedMessage text = own(texts::kExcessCleared);
  if (looksLikeEvaluationOutput(image, fill)) {
    text.en += texts::kEvaluationCompiler.en;
    text.zh += texts::kEvaluationCompiler.zh;
    text.zh += formatPrintf(texts::kEvaluationJumpZh, unsigned{image[1]} * 256u + image[2]);
  }
  return text;
}

// Puts the kept bytes at offset into the buffer by the clear-buffer rule; the buffer never ends
// up longer than its area limit.
void placeInto(DataBuffer& buffer, std::span<const uint8_t> kept, size_t offset, bool clear,
               uint8_t fill, size_t limit) {
  // When clear is false, old bytes before offset and after end survive; when it is true,
  // everything outside the kept bytes becomes fill or is gone. The offset may lie past the limit:
  // with limit 512, offset 600 and nothing kept, a cleared buffer grows to 600 fill bytes and the
  // last line of the function cuts it to 512.
  std::vector<uint8_t>& bytes = buffer.bytes;
  size_t end = offset + kept.size();
  if (clear) {
    bytes.assign(end, fill);
  } else if (bytes.size() < end) {
    bytes.resize(end, fill);
  }
  std::copy(kept.begin(), kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  if (bytes.size() > limit) bytes.resize(limit);
}

void merge(LoadResult& into, LoadResult&& part) {
  // One failed part makes the whole result failed, while messages keep their load order. Only one
  // damaged file can be named, so the first one found stays, with its own line number.
  into.loaded = into.loaded && part.loaded;
  into.eepromChanged = into.eepromChanged || part.eepromChanged;
  for (auto& m : part.messages) into.messages.push_back(std::move(m));
  if (into.damagedPath.empty()) {
    into.damagedPath = std::move(part.damagedPath);
    into.damagedLine = part.damagedLine;
  }
}

// Reads the rest of the file onto the end of out; the file's size is only a hint (it may change
// meanwhile). Files are read, never mapped: a compiler truncating one under a mapping would kill
// the process.
bool readRest(int fd, size_t sizeHint, std::vector<uint8_t>& out, int& error) {
  size_t used = out.size();
  // The extra byte leaves room for the read that reports the end of the file. A file of 1000 bytes
  // with a correct hint gets 1001, so the buffer need not double just to find out that nothing
  // follows.
  out.resize(std::min(std::max(sizeHint, used), kMaxBinaryFile) + 1);
  for (;;) {
    // A file that grows while it is read (or a device posing as one) stops at the cap too.
    if (used > kMaxBinaryFile) {
      error = EFBIG;
      return false;
    }
    // A read into zero remaining bytes would return 0 and be taken for the end of the file, so a
    // full buffer must grow first.
    if (used == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    used += static_cast<size_t>(n);
  }
  out.resize(used);
  return true;
}

// Fills buffer[have..size) as far as the file goes; -1 on error.
ssize_t readSome(int fd, char* buffer, size_t have, size_t size, size_t want, int& error) {
  // want is the least to wait for and size the most to take: a single read may return less than
  // asked, so the loop goes on until want is reached or the file ends. A result below want
  // therefore means the end of the file.
  while (have < want) {
    ssize_t n = ::read(fd, buffer + have, size - have);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
    have += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(have);
}

// An open code file: the first bytes, as many as the HEX decision looks at, and what they say.
struct OpenFile {
  int fd = -1;
  size_t sizeHint = 0;  // the size at opening; it may change while the file is read
  std::unique_ptr<char[]> chunk;
  size_t have = 0;  // bytes of the file in chunk
  bool hexText = false;
  bool hex = false;
};
constexpr size_t kChunk = 64 * 1024;

bool readHead(int fd, size_t sizeHint, const std::string& path, OpenFile& file, int& error) {
  file.fd = fd;
  file.sizeHint = sizeHint;
  file.chunk.reset(new char[kChunk]);
  ssize_t have = readSome(fd, file.chunk.get(), 0, kChunk, kHexHeadBytes, error);
  if (have < 0) return false;
  file.have = static_cast<size_t>(have);
  file.hexText = looksLikeHexText({reinterpret_cast<const uint8_t*>(file.chunk.get()), file.have});
  file.hex = file.hexText || isHexName(path);
  return true;
}

// Feeds the HEX text to reader a chunk at a time, so a large file never sits in memory whole.
bool readHexText(OpenFile& file, HexReader& reader, int& error) {
  ssize_t have = static_cast<ssize_t>(file.have);
  while (have > 0 && !reader.ended()) {
    reader.feed(std::string_view(file.chunk.get(), static_cast<size_t>(have)));
    have = readSome(file.fd, file.chunk.get(), 0, kChunk, 1, error);
    if (have < 0) return false;
  }
  return true;
}

// HEX text is parsed as it is read; a binary file is the bytes themselves.
bool readOpenFile(OpenFile& file, uint8_t fill, FileImage& result, int& error) {
  result.hex = file.hex;
  result.hexText = file.hexText;
  if (!file.hex) {
    if (file.sizeHint > kMaxBinaryFile) {
      error = EFBIG;
      return false;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(file.chunk.get());
    result.bytes.reserve(file.sizeHint);
    result.bytes.assign(head, head + file.have);
    return readRest(file.fd, file.sizeHint, result.bytes, error);
  }
  HexReader reader(fill, file.sizeHint);
  if (!readHexText(file, reader, error)) return false;
  HexImage image = reader.finish();
  result.bytes = std::move(image.bytes);
  result.damaged = image.damaged;
  result.damagedLine = image.firstDamagedLine;
  result.clipped = image.clipped;
  result.checksum = image.sum;
  return true;
}

// Opens a regular file for reading and gives its size; -1 with error set otherwise.
int openRegular(const std::string& path, size_t& size, std::string& error) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = kNotRegularFile;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<size_t>(st.st_size);
  return fd;
}

std::string readError(int error) {
  return error == EFBIG ? std::string(kFileTooLarge) : std::strerror(error);
}

// The summary's reading of an open file: false with error set when it could not be read.
bool summarizeOpenFile(int fd, size_t size, const std::string& path, uint8_t fill,
                       FileSummary& result, int& error) {
  OpenFile file;
  if (!readHead(fd, size, path, file, error)) return false;
  result.hex = file.hex;
  result.hexText = file.hexText;
  if (file.hex) {
    HexReader reader = HexReader::summing(fill);
    if (!readHexText(file, reader, error)) return false;
    if (std::optional<HexSum> sum = reader.finishSum()) {
      result.length = sum->length;
      result.checksum = sum->sum;
      result.damaged = sum->damaged;
      result.damagedLine = sum->firstDamagedLine;
      result.clipped = sum->clipped;
      return true;
    }
    // Records that go back over placed bytes: the sum needs the image itself.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      error = errno;
      return false;
    }
    if (!readHead(fd, size, path, file, error)) return false;
  }
  FileImage image;
  if (!readOpenFile(file, fill, image, error)) return false;
  result.hex = image.hex;
  result.hexText = image.hexText;
  result.length = image.bytes.size();
  result.checksum = imageChecksum(image);
  result.damaged = image.damaged;
  result.damagedLine = image.damagedLine;
  result.clipped = image.clipped;
  return true;
}

}  // namespace

OwnedMessage openFailedMessage(const std::string& path) {
  return fileMessage(texts::kOpenFilePrefix, path);
}

OwnedMessage saveFailedMessage(const std::string& path) {
  return fileMessage(texts::kSaveFilePrefix, path);
}

namespace {

// Opens path as a regular file and runs read(fd, size, result, error) on it; a failure leaves
// a fresh Result holding only the reason.
template <class Result, class Read>
Result readRegularFile(const std::string& path, Read read) {
  Result result;
  size_t size = 0;
  int fd = openRegular(path, size, result.error);
  if (fd < 0) return result;
  int error = 0;
  bool ok = false;
  try {
    ok = read(fd, size, result, error);
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  ::close(fd);
  if (!ok) {
    result = Result{};
    result.error = readError(error);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

FileImage readImageFile(const std::string& path, uint8_t fill) {
  return readRegularFile<FileImage>(path, [&](int fd, size_t size, FileImage& result, int& error) {
    OpenFile file;
    return readHead(fd, size, path, file, error) && readOpenFile(file, fill, result, error);
  });
}

uint32_t imageChecksum(const FileImage& file) {
  return file.checksum ? *file.checksum : byteSum(file.bytes);
}

FileSummary summarizeImageFile(const std::string& path, uint8_t fill) {
  return readRegularFile<FileSummary>(
      path, [&](int fd, size_t size, FileSummary& result, int& error) {
        return summarizeOpenFile(fd, size, path, fill, result, error);
      });
}

// Samples a few positions rather than scanning: bytes 6, 256, 1024 and 2047 must hold the fill
// byte and byte 2048 must not, hence the minimum of 2049. With image[1] at least 8, the value
// formed from bytes 1 and 2 is at least 2048. The result only adds wording to a message; placement
// does not depend on it.
bool looksLikeEvaluationOutput(std::span<const uint8_t> image, uint8_t fill) {
  return image.size() >= 2049 && image[0] == 0x02 && image[1] >= 8 && image[6] == fill &&
         image[256] == fill && image[1024] == fill && image[2047] == fill && image[2048] != fill;
}

void placeCodeImage(ImageBuffers& buffers, std::span<const uint8_t> image, const AreaLimits& limits,
                    const BufferSettings& settings, bool silent, LoadResult& result) {
  const size_t start = clampCodeStart(settings.codeStart, limits);
  const size_t limit = limits.codeLimit;
  size_t kept = image.size();
  if (start + image.size() > limit) {
    if (limits.eepromBase != 0) {
      if (!silent) result.messages.push_back({MessageKind::Notice, own(texts::kMovedToEeprom), {}});
      // The EEPROM follows the code area, so what lies beyond it is EEPROM data.
      size_t from = limits.codeSize > start ? limits.codeSize - start : 0;
      if (image.size() > from) {
        size_t count = std::min(image.size() - from, size_t{limits.eepromLimit});
        std::vector<uint8_t>& eeprom = buffers.eeprom.bytes;
        // No fill byte is needed, since the copy overwrites every byte this adds. Older EEPROM
        // bytes past count stay, as neither clearEeprom nor eepromStart is used here.
        if (eeprom.size() < count) eeprom.resize(count);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), count, eeprom.begin());
      }
      result.eepromChanged = true;
    } else if (!silent) {
      result.messages.push_back(
          {MessageKind::Notice, excessClearedMessage(image, settings.fill), {}});
    }
    kept = limit > start ? limit - start : 0;
  }
  placeInto(buffers.code, image.first(kept), start, settings.clearCode, settings.fill, limit);
}

void placeEepromImage(EepromBuffer& buffer, std::span<const uint8_t> image,
                      const AreaLimits& limits, const BufferSettings& settings, bool silent,
                      LoadResult& result) {
  const uint32_t address = clampEepromStart(settings.eepromStart, limits);
  // Turns a chip address into a buffer index: base 0x2000 and address 0x2010 give 0x10. Without an
  // EEPROM the clamp returns 0, which may lie below the base, and the test keeps the subtraction
  // from wrapping.
  const size_t offset = address >= limits.eepromBase ? address - limits.eepromBase : 0;
  const size_t limit = limits.eepromLimit;
  size_t kept = image.size();
  if (offset + image.size() > limit) {
    if (!silent) {
      result.messages.push_back(
          {MessageKind::Notice, excessClearedMessage(image, settings.fill), {}});
    }
    // eepromLimit can be smaller than the eepromSize used for clamping, so the offset may already
    // be past it; then nothing is kept.
    kept = limit > offset ? limit - offset : 0;
  }
  placeInto(buffer, image.first(kept), offset, settings.clearEeprom, settings.fill, limit);
}

namespace {

// Shared by both loaders: read, report, place into a copy, then keep the copy, so that a failed
// allocation leaves the buffers as they were.
template <typename Buffers, typename Place>
LoadResult loadFile(Buffers& buffers, std::string& sourcePath, const std::string& path,
                    uint8_t fill, Place place) {
  LoadResult result;
  FileImage file = readImageFile(path, fill);
  if (!file.ok) {
    // Only the path is emptied; the bytes loaded earlier stay in the buffer.
    sourcePath.clear();
    result.messages.push_back({MessageKind::Error, openFailedMessage(path), file.error});
    return result;
  }
  if (file.damaged) {
    result.messages.push_back({MessageKind::Log, own(texts::kHexDamaged), {}});
    result.damagedPath = path;
    result.damagedLine = file.damagedLine;
  }
  try {
    Buffers work = buffers;
    place(work, std::span<const uint8_t>(file.bytes), result);
    buffers = std::move(work);
  } catch (const std::bad_alloc&) {
    sourcePath.clear();
    // place may have set the flag on the copy's behalf before the allocation failed, but the
    // caller's EEPROM buffer has not changed.
    result.eepromChanged = false;
    result.messages.push_back({MessageKind::Error, openFailedMessage(path), std::strerror(ENOMEM)});
    return result;
  }
  // Must follow the move: sourcePath refers to a string inside buffers, and the move puts the
  // copy's old path back into it.
  sourcePath = path;
  result.loaded = true;
  return result;
}

}  // namespace

LoadResult LoadCodeFile(ImageBuffers& buffers, const std::string& path, const AreaLimits& limits,
                        const BufferSettings& settings, bool silent) {
  return loadFile(buffers, buffers.code.sourcePath, path, settings.fill,
                  [&](ImageBuffers& work, std::span<const uint8_t> image, LoadResult& result) {
                    placeCodeImage(work, image, limits, settings, silent, result);
                  });
}

LoadResult LoadEepromFile(EepromBuffer& buffer, const std::string& path, const AreaLimits& limits,
                          const BufferSettings& settings, bool silent) {
  return loadFile(buffer, buffer.sourcePath, path, settings.fill,
                  [&](EepromBuffer& work, std::span<const uint8_t> image, LoadResult& result) {
                    placeEepromImage(work, image, limits, settings, silent, result);
                  });
}

LoadResult reloadFiles(ImageBuffers& buffers, const AreaLimits& limits,
                       const BufferSettings& settings) {
  LoadResult result;
  // Starts true because merge can only lower it; with no source path recorded, the reload counts
  // as successful.
  result.loaded = true;
  // Copies: a failed load empties the source path it was given.
  if (std::string code = buffers.code.sourcePath; !code.empty()) {
    merge(result, LoadCodeFile(buffers, code, limits, settings, true));
  }
  // EEPROM comes second because loading the code may spill into its buffer, and the EEPROM file's
  // own data has to land on top.
  if (std::string eeprom = buffers.eeprom.sourcePath; !eeprom.empty()) {
    merge(result, LoadEepromFile(buffers.eeprom, eeprom, limits, settings, true));
  }
  return result;
}

void resetForModelChange(ImageBuffers& buffers, BufferSettings& settings) {
  ClearAll(buffers);
  settings.clearCode = true;
  settings.clearEeprom = true;
  // Zero works for both start addresses: placeEepromImage raises it to eepromBase when the EEPROM
  // has a base.
  settings.codeStart = 0;
  settings.eepromStart = 0;
}

LoadResult loadDownloadFiles(ImageBuffers& buffers, const DownloadFiles& files,
                             const AreaLimits& limits, uint8_t fill) {
  BufferSettings settings;
  // Has to run before the start addresses are set, since it zeroes them.
  resetForModelChange(buffers, settings);
  settings.fill = fill;
  settings.codeStart = clampCodeStart(files.codeStart, limits);
  settings.eepromStart = clampEepromStart(files.eepromStart, limits);
  LoadResult result = LoadCodeFile(buffers, files.codePath, limits, settings, false);
  // Runs even if the code file failed; merge then keeps loaded false, and the messages of both
  // files are reported.
  if (!files.eepromPath.empty()) {
    merge(result, LoadEepromFile(buffers.eeprom, files.eepromPath, limits, settings, false));
  }
  return result;
}

// An empty result means the bytes were written; otherwise the message carries the system's text
// for the error code.
std::optional<ImageMessage> SaveBuffer(const std::string& path, std::span<const uint8_t> bytes) {
  AtomicWriteError error;
  if (atomicWriteFile(path, bytes, &error)) return std::nullopt;
  return ImageMessage{MessageKind::Error, saveFailedMessage(path), std::strerror(error.code)};
}

}  // namespace vor
