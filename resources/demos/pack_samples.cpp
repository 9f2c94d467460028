// Build-time packer of the sample texts:
//   pack_samples headers OUT_DIR
//     writes the header files into OUT_DIR/include/ (the demos' C variants include them) and
//     the header database OUT_DIR/res33.bin;
//   pack_samples demos SOURCE_DIR IMAGE_DIR OUT_FILE
//     writes the demo database: for every row of the demo table its sources
//     SOURCE_DIR/<source>.asm and .c and, when built, the images IMAGE_DIR/asm|c/<source>.ihx.
// Files are written under a temporary name and renamed, so a failed run leaves nothing half
// written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/demo/DemoTable.h"
#include "tools/demo/HeaderText.h"
#include "tools/package/PinText.h"

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << temp.string() << ": cannot write\n";
      return false;
    }
  }
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) {
    std::cerr << path.string() << ": " << error.message() << "\n";
    fs::remove(temp, error);
    return false;
  }
  return true;
}

std::string asText(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

int packHeaders(const fs::path& outDir) {
  std::error_code error;
  fs::create_directories(outDir / "include", error);
  std::vector<std::string> texts;
  for (int i = 0; i < vor::demo::kHeaderTextCount; ++i) {
    texts.push_back(vor::demo::headerText(i));
    if (!writeFile(outDir / "include" / vor::demo::headerFileName(i), texts.back())) return 1;
  }
  if (!writeFile(outDir / "include" / vor::demo::kFamilyHeaderName, texts.back())) return 1;
  return writeFile(outDir / "res33.bin", asText(vor::package::buildIndexedEntry(texts))) ? 0 : 1;
}

int packDemos(const fs::path& sourceDir, const fs::path& imageDir, const fs::path& out) {
  std::vector<std::string> texts;
  auto put = [&texts](uint32_t slot, std::string text) {
    if (texts.size() <= slot) texts.resize(slot + 1);
    texts[slot] = std::move(text);
  };
  for (const vor::demo::DemoRow& row : vor::demo::demoRows()) {
    const uint32_t i = vor::demo::indexOf(row.number);
    if (i == vor::demo::kTextOnly) continue;
    const char* variants[] = {"asm", "c"};
    for (uint32_t v = 0; v < 2; ++v) {
      const std::string source = std::string(row.source) + "." + variants[v];
      std::string text;
      if (!readFile(sourceDir / source, text)) {
        std::cerr << (sourceDir / source).string() << ": missing (the demo table names it)\n";
        return 1;
      }
      put(i + 2 + v, text);  // the sources are in English
      std::string image;
      if (readFile(imageDir / variants[v] / (std::string(row.source) + ".ihx"), image)) {
        put(i + 4 + v, image);
      }
    }
  }
  return writeFile(out, asText(vor::package::buildIndexedEntry(texts))) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "headers" && argc == 3) return packHeaders(argv[2]);
  if (mode == "demos" && argc == 5) return packDemos(argv[2], argv[3], argv[4]);
  std::cerr << "usage: pack_samples headers OUT_DIR\n"
               "       pack_samples demos SOURCE_DIR IMAGE_DIR OUT_FILE\n";
  return 2;
}
