// vorisp options -m MODEL [--json]: the option items of the model's layout, with the key that
// --option takes, the allowed values and the default.
#include <iostream>
#include <sstream>

#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"
#include "options/OptionItems.h"
#include "run/MachineOutput.h"
#include "support/Format.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

// Shows which hardware options a chip model has and what each may be set to. The callback passes
// the model name to run, which finds the row in the shipped table, derives an OptionModel from it
// and keeps the items stored for that model. JSON and text are then written from this same list,
// with allowedValues giving the choices for both.
constexpr MessagePair kNoOptions{"%s has no hardware options to set", "%s 没有可设置的硬件选项"};
constexpr MessagePair kHeading{"Hardware options of %s (download --option KEY=VALUE):",
                               "%s 的硬件选项 (download --option 键=值):"};
constexpr MessagePair kDefault{"default", "默认"};

std::vector<std::string> allowedValues(const OptionItem& item, const OptionModel& m) {
  // A check item has no list entries, so its two words are given here. For the other kinds the
  // entries depend on the model as well as the item.
  if (item.kind == ItemKind::Check) return {"on", "off"};
  std::vector<std::string> out;
  for (const ListEntry& e : listEntries(item, m)) out.push_back(e.text);
  return out;
}

int run(const std::string& modelName, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  const ModelTable& table = ModelTable::shipped();
  const ModelRecord* row = findModelOrSuggest(table, modelName, lang);
  if (!row) return kExitBadInput;
  const OptionModel m = optionModelOf(*row);
  // Holds pointers, not copies, so the items must outlive the list that itemsFor returns. Items
  // the model does not store are dropped here, before either form of output.
  std::vector<const OptionItem*> items;
  for (const OptionItem* item : itemsFor(m))
    if (item->storedFor(m)) items.push_back(item);

  // Comes before the test for an empty list, so a model without options still gives a complete
  // object with "options":[].
  if (ctx.global.json) {
    std::ostringstream out;
    out << "{\"model\":" << jsonString(row->name) << ",\"options\":[";
    for (size_t i = 0; i < items.size(); ++i) {
      const OptionItem& item = *items[i];
      out << (i ? "," : "") << "{\"key\":" << jsonString(item.key)
          << ",\"label\":" << jsonString(item.label.in(lang))
          << ",\"kind\":" << jsonString(item.kind == ItemKind::Check ? "check" : "list")
          << ",\"values\":[";
      auto values = allowedValues(item, m);
      for (size_t v = 0; v < values.size(); ++v) out << (v ? "," : "") << jsonString(values[v]);
      out << "],\"default\":" << jsonString(itemValueText(item, m, defaultItemValue(item, m)))
          << "}";
    }
    out << "]}";
    run::machineOutput().resultObject(out.str(), kExitSuccess);
    return kExitSuccess;
  }
  if (items.empty()) {
    std::cout << formatPrintf(kNoOptions.in(lang), row->name.c_str()) << "\n";
    return kExitSuccess;
  }
  std::cout << formatPrintf(kHeading.in(lang), row->name.c_str()) << "\n";
  for (const OptionItem* item : items) {
    std::string label(item->label.in(lang));
    // A label may hold line breaks, which would split the entry, so each becomes a blank in this
    // copy. The JSON branch passes the label on unchanged.
    for (char& c : label)
      if (c == '\r' || c == '\n') c = ' ';
    std::cout << "  " << item->key << "  " << label << "\n      ";
    auto values = allowedValues(*item, m);
    const std::string def = itemValueText(*item, m, defaultItemValue(*item, m));
    // A check item reads "on | off", followed by its default in brackets.
    for (size_t v = 0; v < values.size(); ++v) std::cout << (v ? " | " : "") << values[v];
    std::cout << "  (" << kDefault.in(lang) << ": " << def << ")\n";
  }
  return kExitSuccess;
}

}  // namespace

void registerOptionsCommand(CLI::App& app, CommandContext& ctx) {
  // Shared with the callback, because parsing fills the string after this function has returned.
  auto model = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "options", ctx.help({"List the hardware options of a model: keys, values, defaults",
                           "列出某型号的硬件选项: 键, 可选值, 默认值"}));
  cmd->add_option("-m,--model", *model, ctx.help({"The chip model", "芯片型号"}))->required();
  cmd->callback([model, &ctx] { ctx.exitStatus = run(*model, ctx); });
}

}  // namespace vor::cli
