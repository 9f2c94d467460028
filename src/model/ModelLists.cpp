/*
 * Derives the recent list, the family tree and the search results from a ModelTable. The functions
 * keep no state and return new values, so the caller stores the updated recent list itself.
 */
#include "model/ModelLists.h"

#include <algorithm>
#include <unordered_map>

namespace vor {

RecentList emptyRecentList() {
  RecentList list;
  list.fill(kNoRecent);
  return list;
}

RecentList updatedRecentList(const RecentList& list, ModelKey key) {
  RecentList out = list;
  const int value = static_cast<int>(key);  // keys are at most 0xFFFFFF
  auto found = std::find(out.begin(), out.end(), value);
  // For an unknown key the last slot counts as its old place, so that entry is overwritten.
  // Choosing 9 in {5, 7, 9, ...} shifts 5 and 7 up one index and gives {9, 5, 7, ...}.
  auto end = found == out.end() ? out.end() - 1 : found;
  std::move_backward(out.begin(), end, end + 1);
  out[0] = value;
  return out;
}

std::vector<ModelTreeNode> buildFamilyTree(const ModelTable& table, const RecentList& recent,
                                           Language lang) {
  std::vector<ModelTreeNode> roots;
  // This reference is valid only until roots grows, so the recent branch is filled before any
  // family is added.
  ModelTreeNode& recentNode = roots.emplace_back();
  recentNode.text = lang == Language::Chinese ? "常用型号" : "Recent Type";
  recentNode.data = kRecentBranchKey;
  for (int value : recent) {
    if (value < 0) continue;
    if (const ModelRecord* row = table.findByKey(static_cast<ModelKey>(value)))
      recentNode.children.push_back({row->name, row->key(), {}});
  }
  // Holds indexes, not pointers, because roots may reallocate. Families with the same display name
  // share one node.
  std::unordered_map<std::string, std::size_t> familyNode;
  for (const ModelRecord& row : table.rows()) {
    if (!row.selectable()) continue;
    std::string name = table.familyDisplayName(row.family(), lang);
    auto [it, added] = familyNode.try_emplace(name, roots.size());
    if (added) roots.push_back({std::move(name), 0, {}});
    roots[it->second].children.push_back({row.name, row.key(), {}});
  }
  return roots;
}

std::vector<int> searchModels(const ModelTable& table, std::string_view text) {
  std::string needle(text);
  for (char& c : needle)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::vector<int> found;
  const auto rows = table.rows();
  const auto names = table.lowerNames();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // An empty needle matches every selectable row.
    if (rows[i].selectable() && names[i].find(needle) != std::string::npos)
      found.push_back(static_cast<int>(i));
  }
  return found;
}

}  // namespace vor
