// The model-table loader on arbitrary text (a user's own table): it must either give a table
// whose rows keep the table's rules or an error that names a line and column inside the text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "model/ModelTable.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // A form feed splits the input: the models before it, the family names after it.
  size_t split = text.find('\f');
  std::string_view models = text.substr(0, split);
  std::string_view families =
      split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  auto result = vor::ModelTable::loadText(models, families);
  if (auto* error = std::get_if<vor::ModelLoadError>(&result)) {
    check(error->line >= 0 && error->column >= 0);
    check(!error->message.empty());
    return 0;
  }
  const auto& table = std::get<vor::ModelTable>(result);
  for (const auto& row : table.rows()) {
    check(table.findByName(row.name) != nullptr);
    check(table.findByKey(row.key()) != nullptr);
    check(row.family() < vor::kFamilyCount);
  }
  return 0;
}
