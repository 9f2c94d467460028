// vorisp models [TEXT] [--family N] [--table DIR]: the search list of the window as a table.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/CliCommon.h"
#include "model/ModelLists.h"
#include "model/ModelTable.h"
#include "run/MachineOutput.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

// Lists chip models from the shipped table or from the user's own pair of CSV files. The parsed
// options go to runModels, which settles the table, lets pick choose row indexes and passes these
// to printJson or printTable. The indexes mean something only together with the table they were
// picked from, so both are handed on side by side.
struct ModelsOptions {
  std::string text;
  // The range check on --family refuses negative numbers, so -1 can only be this default.
  int family = -1;  // -1: the search list over every family
  std::string tableDir;
};

std::string hexKey(ModelKey key) {
  char buf[16];
  // Pads to at least four digits, so a key of 0x1A is shown as 0x001A.
  std::snprintf(buf, sizeof buf, "0x%04X", key);
  return buf;
}

// The rows to list: the search list, or every row of one family (also those the window does
// not offer, which are marked).
std::vector<int> pick(const ModelTable& table, const ModelsOptions& o) {
  if (o.family < 0) return searchModels(table, o.text);
  std::string needle = o.text;
  // Only ASCII letters are folded, which leaves the bytes of other UTF-8 characters as they are.
  // The needle has to be in lower case because it is compared with lowerNames.
  for (char& c : needle)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<int> out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The names in lowerNames are matched to the rows by index. An empty needle is found in each
    // name, so --family alone lists the whole family, in table order. The cast is sound since
    // negative values returned above.
    if (table.rows()[i].family() == static_cast<unsigned>(o.family) &&
        table.lowerNames()[i].find(needle) != std::string::npos)
      out.push_back(static_cast<int>(i));
  }
  return out;
}

void printJson(const ModelTable& table, const std::vector<int>& rows) {
  std::ostringstream out;
  out << "{\"models\":[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ModelRecord& r = table.rows()[rows[i]];
    // The plus promotes the family number to at least int, so that a byte-sized type would print
    // as digits and not as a character.
    out << (i ? "," : "") << "{\"name\":" << jsonString(r.name) << ",\"family\":" << +r.family()
        << ",\"familyCode\":" << jsonString(r.traits().code) << ",\"codeSize\":" << r.codeSize
        << ",\"eepromSize\":" << r.eepromSize << ",\"key\":" << jsonString(hexKey(r.key()))
        << ",\"selectable\":" << (r.selectable() ? "true" : "false") << "}";
  }
  out << "]}";
  run::machineOutput().resultObject(out.str(), kExitSuccess);
}

void printTable(const ModelTable& table, const std::vector<int>& rows, Language lang) {
  const bool zh = lang == Language::Chinese;
  bool marked = false;
  std::printf("%-32s %-9s %8s %8s  %s\n", zh ? "型号" : "Name", zh ? "系列" : "Family",
              zh ? "程序空间" : "Code", "EEPROM", zh ? "键值" : "Key");
  for (int index : rows) {
    const ModelRecord& r = table.rows()[index];
    const std::string name = r.selectable() ? r.name : r.name + " *";
    // Remembers whether a star was printed, so that the footnote appears only when it explains
    // something.
    marked = marked || !r.selectable();
    const std::string family =
        std::string(r.traits().code) + " (" + std::to_string(r.family()) + ")";
    std::printf("%-32s %-9s %8u %8u  %s\n", name.c_str(), family.c_str(), r.codeSize, r.eepromSize,
                hexKey(r.key()).c_str());
  }
  if (marked)
    std::printf("%s\n", zh ? "* 不在型号树和搜索列表中提供 (例如脱机下载板本身)"
                           : "* not offered in the model tree and search list (e.g. the offline "
                             "boards themselves)");
}

int runModels(const ModelsOptions& o, const GlobalOptions& global) {
  // Declared out here because the reference to the table below may point into it until the rows
  // are printed.
  std::optional<ModelTable> own;
  if (!o.tableDir.empty()) {
    ModelLoadResult loaded =
        ModelTable::loadFiles(o.tableDir + "/models.csv", o.tableDir + "/families.csv");
    // Loading gives either a table or an error. With an error the command stops and does not fall
    // back to the shipped table.
    if (auto* error = std::get_if<ModelLoadError>(&loaded)) {
      std::cerr << "vorisp: " << error->toString() << "\n";
      return kExitBadInput;
    }
    own.emplace(std::get<ModelTable>(std::move(loaded)));
  }
  const ModelTable& table = own ? *own : ModelTable::shipped();
  const std::vector<int> rows = pick(table, o);
  if (global.json) {
    printJson(table, rows);
  } else if (rows.empty()) {
    // Finding nothing is not an error: the note goes to stderr and the exit status stays success.
    // With --json the same case gives an empty "models" list. Family 3 with the text abc reads: no
    // model of family 3 whose name contains "abc".
    std::cerr << "vorisp: "
              << (o.family >= 0 ? "no model of family " + std::to_string(o.family)
                                : std::string("no model"))
              << (o.text.empty() ? "" : " whose name contains \"" + o.text + "\"") << "\n";
  } else {
    printTable(table, rows, global.language());
  }
  return kExitSuccess;
}

}  // namespace

void registerModelsCommand(CLI::App& app, CommandContext& ctx) {
  auto options = std::make_shared<ModelsOptions>();
  CLI::App* cmd = app.add_subcommand(
      "models",
      ctx.help({"List the models offered for selection whose name contains TEXT (any case)",
                "列出名称中含有该文字的可选型号 (不分大小写)"}));
  cmd->add_option("TEXT", options->text, ctx.help({"Part of a model name", "型号名称的一部分"}));
  cmd->add_option("--family", options->family,
                  ctx.help({"List every model of this family number, also those not offered",
                            "列出此系列号的全部型号, 包括不提供选择的"}))
      ->check(CLI::Range(0, kFamilyCount - 1));
  cmd->add_option("--table", options->tableDir,
                  ctx.help({"Directory with your own models.csv and families.csv to use instead",
                            "改用此目录中自己的 models.csv 和 families.csv"}))
      ->check(CLI::ExistingDirectory);
  // The lambda holds its own share of the options, which parsing fills before it runs. ctx is held
  // by reference and must outlive the parse.
  cmd->callback([options, &ctx] { ctx.exitStatus = runModels(*options, ctx.global); });
}

}  // namespace vor::cli
