#pragma once
// "Save Proj.": a demo saved as a Keil project from our own templates, and beside it an SDCC
// project (a Makefile) and the header file the C variant includes, so that it builds as saved.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vor::demo {

enum class KeilProject { Uv4, Uv2 };

inline constexpr const char* kTemplateUv2 = "res34.bin";
inline constexpr const char* kTemplateUv4 = "res35.bin";
inline constexpr const char* kTemplateUv4Options = "res46.bin";

// Every "$NAME$", "$EXT$" and "$TYPE$" replaced.
std::string fillTemplate(std::string_view text, std::string_view name, std::string_view ext,
                         std::string_view type);

struct DemoProjectInputs {
  std::filesystem::path projectPath;  // the path the user chose
  KeilProject kind = KeilProject::Uv4;
  std::string source;  // the view's text
  uint32_t value = 0;  // the list value: even ASM, odd C
  // A template entry's text; our archive by default.
  std::function<std::string(std::string_view entry)> loadTemplate;
  // A header's text by its file name; empty when it is not ours.
  std::function<std::string(std::string_view fileName)> headerText;
};

struct DemoProjectResult {
  std::vector<std::filesystem::path> written;
  std::vector<std::filesystem::path> skipped;  // could not be created, or had no template
  std::vector<std::string> reasons;            // why, one for each skipped file, in English
};

DemoProjectResult saveDemoProject(const DemoProjectInputs& inputs);

// Our header by file name, from the archive ("vor_m8.h" ...); empty for any other name.
std::string archivedHeaderByName(std::string_view fileName);

}  // namespace vor::demo
