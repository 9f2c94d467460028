#include "tools/demo/DemoProject.h"

#include <regex>

#include "support/AtomicFile.h"
#include "tools/demo/DemoList.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"

extern "C" const unsigned char vor_sdcc_makefile[];
extern "C" const unsigned long vor_sdcc_makefile_size;

namespace vor::demo {

namespace fs = std::filesystem;

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // expanded again. The pattern must not be empty: it would match at each position and the loop
  // would not end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

// make cannot take a target name with blanks or its own special characters.
bool makeSafe(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

void skip(const fs::path& path, std::string why, DemoProjectResult& result) {
  result.skipped.push_back(path);
  result.reasons.push_back(std::move(why));
}

void write(const fs::path& path, const std::string& text, DemoProjectResult& result) {
  AtomicWriteError error;
  if (atomicWriteFile(path.string(), text, &error)) {
    result.written.push_back(path);
  } else {
    skip(path, error.message, result);
  }
}

// A template missing from the archive leaves its file unwritten: that is said, not hidden.
void writeFromTemplate(const fs::path& path, const std::string& entry, const std::string& text,
                       std::string_view title, std::string_view ext, std::string_view type,
                       DemoProjectResult& result) {
  if (text.empty()) {
    skip(path, "the template " + entry + " is missing from the program's archive", result);
    return;
  }
  write(path, fillTemplate(text, title, ext, type), result);
}

}  // namespace

std::string fillTemplate(std::string_view text, std::string_view name, std::string_view ext,
                         std::string_view type) {
  std::string out(text);
  replaceAll(out, "$NAME$", name);
  replaceAll(out, "$EXT$", ext);
  replaceAll(out, "$TYPE$", type);
  return out;
}

std::string archivedHeaderByName(std::string_view fileName) {
  // The family name has no row in the series table, so it is tested first and mapped to the last
  // text, 8 - 1 = 7.
  if (fileName == kFamilyHeaderName) return headerFromArchive(kHeaderTextCount - 1);
  for (int i = 0; i < kHeaderTextCount; ++i) {
    if (fileName == headerFileName(i)) return headerFromArchive(i);
  }
  return {};
}

DemoProjectResult saveDemoProject(const DemoProjectInputs& in) {
  DemoProjectResult result;
  const fs::path folder = in.projectPath.parent_path();
  const std::string title = in.projectPath.stem().string();
  const std::string ext = sourceExtension(in.value);
  const std::string type = ext == "asm" ? "2" : "1";
  auto load =
      in.loadTemplate ? in.loadTemplate : [](std::string_view e) { return entryFromArchive(e); };
  auto header = in.headerText ? in.headerText
                              : [](std::string_view name) { return archivedHeaderByName(name); };

  write(folder / (title + "." + ext), in.source, result);
  const std::string projectEntry = in.kind == KeilProject::Uv4 ? kTemplateUv4 : kTemplateUv2;
  writeFromTemplate(in.projectPath, projectEntry, load(projectEntry), title, ext, type, result);
  if (in.kind == KeilProject::Uv4) {
    fs::path optionsPath = in.projectPath;
    optionsPath.replace_extension(".uvopt");
    writeFromTemplate(optionsPath, kTemplateUv4Options, load(kTemplateUv4Options), title, ext, type,
                      result);
  }

  // The header the C variant includes, unless the folder has one of that name already.
  static const std::regex kInclude(R"re(#include\s+"([A-Za-z0-9_]+\.h)")re");
  for (std::sregex_iterator it(in.source.begin(), in.source.end(), kInclude), end; it != end;
       ++it) {
    const std::string name = (*it)[1].str();
    const std::string text = header(name);
    std::error_code error;
    if (!text.empty() && !fs::exists(folder / name, error)) write(folder / name, text, result);
  }
  // The SDCC project: "Makefile" unless the folder has one, then TITLE.mk (make -f TITLE.mk).
  if (makeSafe(title)) {
    const std::string makefile(reinterpret_cast<const char*>(vor_sdcc_makefile),
                               vor_sdcc_makefile_size);
    std::error_code error;
    const fs::path target =
        fs::exists(folder / "Makefile", error) ? folder / (title + ".mk") : folder / "Makefile";
    write(target, fillTemplate(makefile, title, ext, type), result);
  }
  return result;
}

}  // namespace vor::demo
