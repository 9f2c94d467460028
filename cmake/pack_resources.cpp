// Build-time packer of the embedded resource archive.
//   pack_resources MANIFEST SOURCE_DIR OUTPUT [PASSWORD_FILE [BUILD_DIR]]
// The manifest has one entry a line: the entry name (res1.bin .. res52.bin), the source file
// relative to SOURCE_DIR (or to BUILD_DIR when it starts with "@build/": made by the build), and
// optionally "store" to keep the entry uncompressed. '#' starts a
// comment line. With a non-empty password every entry gets the traditional ZIP encryption.
// The output is written under a temporary name and renamed, so a failed run leaves no archive.
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/ZipCrypto.h"

namespace {

struct Entry {
  std::string name;
  std::string source;
  bool store = false;
  int line = 0;
};

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool validName(const std::string& name) {
  unsigned number = 0;
  char tail = 0;
  if (std::sscanf(name.c_str(), "res%u.bi%c", &number, &tail) != 2 || tail != 'n') return false;
  return number >= 1 && number <= 52 && name == "res" + std::to_string(number) + ".bin";
}

bool parseManifest(const std::string& path, std::vector<Entry>& entries) {
  std::string text;
  if (!readFile(path, text)) {
    std::cerr << path << ": cannot read the manifest\n";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  std::set<std::string> seen;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    Entry entry;
    entry.line = number;
    if (!(words >> entry.name) || entry.name[0] == '#') continue;
    std::string option;
    if (!(words >> entry.source)) {
      std::cerr << path << ":" << number << ": no source file for " << entry.name << "\n";
      return false;
    }
    if (words >> option) {
      if (option != "store") {
        std::cerr << path << ":" << number << ": unknown option '" << option << "'\n";
        return false;
      }
      entry.store = true;
    }
    if (!validName(entry.name)) {
      std::cerr << path << ":" << number << ": entry names are res1.bin .. res52.bin\n";
      return false;
    }
    if (!seen.insert(lower(entry.name)).second) {
      std::cerr << path << ":" << number << ": " << entry.name << " is listed twice\n";
      return false;
    }
    entries.push_back(entry);
  }
  return true;
}

// Raw deflate, as ZIP entries hold it.
bool deflateAll(const std::string& data, std::vector<uint8_t>& out) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END;
}

// The entry is compressed and encrypted here and handed to minizip as raw data (see
// support/ZipCrypto.h for why minizip's own encryption is not used).
bool addEntry(zipFile zip, const Entry& entry, const std::string& data,
              const std::string& password) {
  zip_fileinfo info{};  // a fixed 1980-01-01 time stamp keeps the archive reproducible
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  auto crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));

  std::vector<uint8_t> body;
  if (entry.store) {
    body.assign(data.begin(), data.end());
  } else if (!deflateAll(data, body)) {
    return false;
  }
  unsigned flag = 0;
  if (!password.empty()) {
    // The header's first ten bytes only need to differ between entries; deriving them from the
    // entry keeps the archive byte-for-byte reproducible.
    std::vector<uint8_t> header(vor::zipcrypto::kHeaderSize);
    uint32_t seed = crc ^ static_cast<uint32_t>(entry.line) * 2654435761u;
    for (size_t i = 0; i + 2 < header.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      header[i] = static_cast<uint8_t>(seed >> 16);
    }
    header[10] = static_cast<uint8_t>(crc >> 16);
    header[11] = static_cast<uint8_t>(crc >> 24);
    body.insert(body.begin(), header.begin(), header.end());
    vor::zipcrypto::Keys(password).encrypt(std::span<uint8_t>(body));
    flag = vor::zipcrypto::kFlagEncrypted;
  }

  int method = entry.store ? 0 : Z_DEFLATED;
  int level = entry.store ? 0 : Z_BEST_COMPRESSION;
  if (zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                           level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                           flag) != ZIP_OK) {
    return false;
  }
  bool written = body.empty() || zipWriteInFileInZip(zip, body.data(),
                                                     static_cast<unsigned>(body.size())) == ZIP_OK;
  return zipCloseFileInZipRaw(zip, static_cast<uLong>(data.size()), crc) == ZIP_OK && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: pack_resources MANIFEST SOURCE_DIR OUTPUT [PASSWORD_FILE [BUILD_DIR]]\n";
    return 2;
  }
  const std::string manifest = argv[1];
  const std::string sourceDir = argv[2];
  const std::string output = argv[3];
  std::string password;
  const std::string buildDir = argc == 6 ? argv[5] : "";
  if (argc >= 5 && !readFile(argv[4], password)) {
    std::cerr << argv[4] << ": cannot read the password file\n";
    return 1;
  }

  std::vector<Entry> entries;
  if (!parseManifest(manifest, entries)) return 1;

  const std::string temp = output + ".tmp";
  zipFile zip = zipOpen(temp.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    std::cerr << temp << ": cannot create\n";
    return 1;
  }
  bool good = true;
  for (const Entry& entry : entries) {
    std::string data;
    const std::string built = "@build/";
    std::string path = entry.source.starts_with(built)
                           ? buildDir + "/" + entry.source.substr(built.size())
                           : sourceDir + "/" + entry.source;
    if (!readFile(path, data)) {
      std::cerr << manifest << ":" << entry.line << ": cannot read " << path << "\n";
      good = false;
      break;
    }
    if (!addEntry(zip, entry, data, password)) {
      std::cerr << output << ": writing " << entry.name << " failed\n";
      good = false;
      break;
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) good = false;
  if (!good || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::remove(temp.c_str());
    if (good) std::cerr << output << ": cannot rename the new archive into place\n";
    return 1;
  }
  return 0;
}
