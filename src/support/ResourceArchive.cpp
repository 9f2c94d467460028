#include "support/ResourceArchive.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "support/SharedLibrary.h"
#include "support/ZipCrypto.h"

namespace vor {

// The archive's bytes, and one read position per stream minizip opens on them.
struct ResourceArchive::Source {
  std::span<const uint8_t> bytes;
};

namespace {

// minizip and zlib are opened on the first archive: most runs of vorisp never open one, and
// loading both at every start costs more than the quick commands take.
struct ZipLibraries {
  decltype(&::unzOpen2_64) open2_64 = nullptr;
  decltype(&::unzClose) close = nullptr;
  decltype(&::unzLocateFile) locateFile = nullptr;
  decltype(&::unzGetCurrentFileInfo64) currentFileInfo64 = nullptr;
  decltype(&::unzOpenCurrentFile2) openCurrentFile2 = nullptr;
  decltype(&::unzReadCurrentFile) readCurrentFile = nullptr;
  decltype(&::unzCloseCurrentFile) closeCurrentFile = nullptr;
  decltype(&::inflateInit2_) startInflate = nullptr;  // the function behind the inflateInit2 macro
  decltype(&::inflate) inflate = nullptr;
  decltype(&::inflateEnd) inflateEnd = nullptr;
  decltype(&::crc32_z) crc32 = nullptr;
};

ZipLibraries gZip;

const ZipLibraries& zip() {
  return gZip;
}

// False when either library or one of its functions is missing.
bool loadZipLibraries() {
  return bindOnce(gZip, [](ZipLibraries& api) {
    static SharedLibrary z("libz.so.1", "zlib1g");
    static SharedLibrary minizip("libminizip.so.1", "libminizip1");
    minizip.bind(api.open2_64, "unzOpen2_64");
    minizip.bind(api.close, "unzClose");
    minizip.bind(api.locateFile, "unzLocateFile");
    minizip.bind(api.currentFileInfo64, "unzGetCurrentFileInfo64");
    minizip.bind(api.openCurrentFile2, "unzOpenCurrentFile2");
    minizip.bind(api.readCurrentFile, "unzReadCurrentFile");
    minizip.bind(api.closeCurrentFile, "unzCloseCurrentFile");
    z.bind(api.startInflate, "inflateInit2_");
    z.bind(api.inflate, "inflate");
    z.bind(api.inflateEnd, "inflateEnd");
    z.bind(api.crc32, "crc32_z");
    return z.error().empty() ? minizip.error() : z.error();
  });
}

constexpr int kCaseInsensitive = 2;  // minizip's unzLocateFile mode
constexpr size_t kReadChunk = 64 * 1024;

struct Cursor {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

// The name is ignored, since there is just one thing to open. Each stream gets its own Cursor,
// which closeStream deletes.
voidpf ZCALLBACK openStream(voidpf opaque, const void* /*name*/, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  auto* source = static_cast<const std::span<const uint8_t>*>(opaque);
  return new Cursor{*source, 0};
}

uLong ZCALLBACK readStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* cursor = static_cast<Cursor*>(stream);
  // A read past the end is cut short: with 10 bytes left, a request for 64 returns 10 and the next
  // one 0.
  size_t n = std::min<size_t>(size, cursor->bytes.size() - cursor->position);
  if (n != 0) std::memcpy(buffer, cursor->bytes.data() + cursor->position, n);
  cursor->position += n;
  return static_cast<uLong>(n);
}

uLong ZCALLBACK writeStream(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream) {
  return static_cast<Cursor*>(stream)->position;
}

long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* cursor = static_cast<Cursor*>(stream);
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = cursor->position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = cursor->bytes.size();
      break;
    default:
      return -1;
  }
  // Written without base + offset, which could overflow. With 100 bytes, base 60 and offset 50, 60
  // > 100 - 50 refuses the seek; landing exactly on the end is allowed.
  if (offset > cursor->bytes.size() || base > cursor->bytes.size() - offset) return -1;
  cursor->position = static_cast<size_t>(base + offset);
  return 0;
}

int ZCALLBACK closeStream(voidpf, voidpf stream) {
  delete static_cast<Cursor*>(stream);
  return 0;
}

int ZCALLBACK streamError(voidpf, voidpf) {
  return 0;
}

}  // namespace

ResourceArchive::~ResourceArchive() {
  close();
}

bool ResourceArchive::open(std::span<const uint8_t> bytes, std::string password) {
  close();
  if (!loadZipLibraries()) return false;
  source_ = new Source{bytes};
  zlib_filefunc64_def io{};
  io.zopen64_file = openStream;
  io.zread_file = readStream;
  io.zwrite_file = writeStream;
  io.ztell64_file = tellStream;
  io.zseek64_file = seekStream;
  io.zclose_file = closeStream;
  io.zerror_file = streamError;
  io.opaque = &source_->bytes;
  zip_ = zip().open2_64("resources", &io);
  if (zip_ == nullptr) {
    close();
    return false;
  }
  password_ = std::move(password);
  return true;
}

void ResourceArchive::close() {
  if (zip_ != nullptr) zip().close(zip_);
  zip_ = nullptr;
  delete source_;
  source_ = nullptr;
  password_.clear();
  entry_.clear();
}

namespace {

constexpr int kStored = 0;
constexpr int kDeflated = Z_DEFLATED;

// Reads the entry's stored bytes as they are; at most limit of them.
bool readRaw(unzFile file, uint64_t limit, std::vector<uint8_t>& out) {
  int method = 0;
  int level = 0;
  if (zip().openCurrentFile2(file, &method, &level, 1) != UNZ_OK) return false;
  bool good = true;
  for (;;) {
    size_t at = out.size();
    out.resize(at + kReadChunk);
    int n = zip().readCurrentFile(file, out.data() + at, static_cast<unsigned>(kReadChunk));
    out.resize(at + static_cast<size_t>(std::max(n, 0)));
    if (n <= 0) {
      good = n == 0;
      break;
    }
    if (out.size() > limit) {
      good = false;
      break;
    }
  }
  zip().closeCurrentFile(file);
  return good && out.size() == limit;
}

// Raw deflate data to exactly expected bytes; the output grows with what really comes out.
bool inflateAll(std::span<const uint8_t> in, uint64_t expected, std::vector<uint8_t>& out) {
  z_stream zs{};
  if (zip().startInflate(&zs, -MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof zs)) != Z_OK)
    return false;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  for (;;) {
    size_t at = out.size();
    // One byte more than expected may come out, so that a longer stream is noticed.
    size_t room = static_cast<size_t>(std::min<uint64_t>(kReadChunk, expected + 1 - at));
    out.resize(at + room);
    zs.next_out = out.data() + at;
    zs.avail_out = static_cast<uInt>(room);
    rc = zip().inflate(&zs, Z_NO_FLUSH);
    out.resize(at + room - zs.avail_out);
    if (rc != Z_OK || out.size() > expected) break;
  }
  zip().inflateEnd(&zs);
  return rc == Z_STREAM_END && out.size() == expected;
}

}  // namespace

std::optional<std::span<const uint8_t>> ResourceArchive::extract(std::string_view name) {
  entry_.clear();
  if (zip_ == nullptr) return std::nullopt;
  std::string wanted(name);
  if (wanted.find('\0') != std::string::npos) return std::nullopt;
  if (zip().locateFile(zip_, wanted.c_str(), kCaseInsensitive) != UNZ_OK) return std::nullopt;
  unz_file_info64 info{};
  if (zip().currentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  const int method = static_cast<int>(info.compression_method);
  if (method != kStored && method != kDeflated) return std::nullopt;
  if (info.compressed_size > source_->bytes.size()) return std::nullopt;

  // minizip only hands over the stored bytes; decryption, inflation and the checks are ours.
  std::vector<uint8_t> raw;
  if (!readRaw(zip_, info.compressed_size, raw)) return std::nullopt;
  std::span<const uint8_t> payload(raw);
  if ((info.flag & zipcrypto::kFlagEncrypted) != 0) {
    if (raw.size() < zipcrypto::kHeaderSize) return std::nullopt;
    zipcrypto::Keys keys(password_);
    keys.decrypt(std::span<uint8_t>(raw));
    auto crc = static_cast<uint32_t>(info.crc);
    auto dosTime = static_cast<uint32_t>(info.dosDate);
    if (raw[zipcrypto::kHeaderSize - 1] !=
        zipcrypto::checkByte(static_cast<unsigned>(info.flag), crc, dosTime)) {
      return std::nullopt;  // wrong password
    }
    payload = payload.subspan(zipcrypto::kHeaderSize);
  }

  std::vector<uint8_t> out;
  if (method == kStored) {
    if (payload.size() != info.uncompressed_size) return std::nullopt;
    out.assign(payload.begin(), payload.end());
  } else if (!inflateAll(payload, info.uncompressed_size, out)) {
    return std::nullopt;
  }
  uLong crc = zip().crc32(0L, out.data(), out.size());
  if (crc != info.crc) return std::nullopt;
  entry_ = std::move(out);
  return std::span<const uint8_t>(entry_);
}

}  // namespace vor
