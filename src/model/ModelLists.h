#pragma once
// The lists of models the main window shows besides the drop-down list: the recent list kept in
// the settings, the family tree and the incremental search list.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelTable.h"
#include "support/MessagePair.h"

namespace vor {

// The ten values Recent_MCU0..Recent_MCU9; -1 marks an empty (or missing) value.
constexpr std::size_t kRecentCount = 10;
using RecentList = std::array<int, kRecentCount>;
constexpr int kNoRecent = -1;
RecentList emptyRecentList();

// The list after choosing `key`: the key moves to position 0, the entries before its old place
// move down by one; a key not yet in the list pushes the last entry out. Only selectable rows
// are remembered, which the caller checks (ModelRecord::selectable()).
RecentList updatedRecentList(const RecentList& list, ModelKey key);

struct ModelTreeNode {
  std::string text;
  ModelKey data = 0;  // the model's key; kRecentBranchKey for "Recent Type"; 0 for a family
  std::vector<ModelTreeNode> children;
};

// Root nodes in order: "Recent Type" with the recent models that exist in the table, then one
// node per family display name in order of first appearance with its selectable rows.
std::vector<ModelTreeNode> buildFamilyTree(const ModelTable& table, const RecentList& recent,
                                           Language lang);

// Row indexes of the selectable rows whose name contains `text`, both lower-cased, in table
// order (the search list; each entry's item data is the row's key).
std::vector<int> searchModels(const ModelTable& table, std::string_view text);

}  // namespace vor
