// The recent list, the family tree and the search list over the shipped table.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/ModelLists.h"

namespace vor {
namespace {

// Exercises the pure functions that turn a recent list, a family number order or typed text into
// what a model picker shows. Apart from the hand-made recent lists, the expected values come from
// the shipped rows themselves, so the tests follow the table when models change. The helper below
// starts from an empty list and overwrites its front, which leaves the empty marker in the
// remaining places. It copies without a bounds check, so callers must pass no more than the ten
// values a list holds.
RecentList list(std::initializer_list<int> values) {
  RecentList out = emptyRecentList();
  std::copy(values.begin(), values.end(), out.begin());
  return out;
}

TEST(RecentList, MovesTheChosenKeyToTheFront) {
  const RecentList start = list({10, 11, 12, 13});
  EXPECT_EQ(updatedRecentList(start, 10), start) << "already first: unchanged";
  EXPECT_EQ(updatedRecentList(start, 12), list({12, 10, 11, 13}));
  EXPECT_EQ(updatedRecentList(start, 99), list({99, 10, 11, 12, 13}));
  EXPECT_EQ(updatedRecentList(emptyRecentList(), 7), list({7}));

  RecentList full = emptyRecentList();
  for (int key = 1; key <= 10; ++key) full = updatedRecentList(full, static_cast<ModelKey>(key));
  EXPECT_EQ(full, list({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(updatedRecentList(full, 11), list({11, 10, 9, 8, 7, 6, 5, 4, 3, 2}))
      << "an eleventh model drops the oldest";
  // Key 1 is the oldest of the ten here. Choosing it again moves it from last to first and shifts
  // the other nine down, so nothing is dropped.
  EXPECT_EQ(updatedRecentList(full, 1), list({1, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

const ModelTable& shipped() {
  return ModelTable::shipped();
}

TEST(FamilyTree, RecentBranchThenFamiliesInFirstAppearanceOrder) {
  const ModelTable& t = shipped();
  const ModelRecord& first = t.rows()[0];
  // Four places are filled but only two can become children: the empty marker sits between real
  // keys, which proves that a gap is skipped and doesn't end the list.
  const RecentList recent = list(
      {static_cast<int>(kDefaultModelKey), kNoRecent, 0x123456, static_cast<int>(first.key())});
  const auto tree = buildFamilyTree(t, recent, Language::English);
  ASSERT_GE(tree.size(), 2u);
  EXPECT_EQ(tree[0].text, "Recent Type");
  EXPECT_EQ(tree[0].data, kRecentBranchKey);
  ASSERT_EQ(tree[0].children.size(), 2u) << "missing and unknown keys are skipped";
  EXPECT_EQ(tree[0].children[0].data, kDefaultModelKey);
  EXPECT_EQ(tree[0].children[0].text, t.findByKey(kDefaultModelKey)->name);
  EXPECT_EQ(tree[0].children[1].text, first.name);

  EXPECT_EQ(tree[1].text, t.familyDisplayName(first.family(), Language::English));
  EXPECT_TRUE(tree[1].text.ends_with(" Series"));
  EXPECT_EQ(tree[1].children[0].data, first.key());

  // Every selectable row once, in table order; no other row.
  std::vector<ModelKey> shown, selectable;
  // Starts at 1 because node 0 is the recent branch, whose children repeat rows that also appear
  // under their family.
  for (std::size_t i = 1; i < tree.size(); ++i)
    for (const auto& child : tree[i].children) shown.push_back(child.data);
  for (const ModelRecord& r : t.rows())
    if (r.selectable()) selectable.push_back(r.key());
  EXPECT_EQ(shown, selectable);
  // Family 42 has no selectable rows, so no node.
  const std::string f42 = t.familyDisplayName(42, Language::English);
  EXPECT_TRUE(std::none_of(tree.begin(), tree.end(), [&](const auto& n) { return n.text == f42; }));

  const auto zh = buildFamilyTree(t, emptyRecentList(), Language::Chinese);
  EXPECT_EQ(zh[0].text, "常用型号");
  EXPECT_TRUE(zh[0].children.empty());
  EXPECT_TRUE(zh[1].text.ends_with("系列"));
}

TEST(SearchList, CaseInsensitiveSubstringOverSelectableRows) {
  const ModelTable& t = shipped();
  const ModelRecord* def = t.findByKey(kDefaultModelKey);
  std::string typed = def->name;
  std::transform(typed.begin(), typed.end(), typed.begin(), ::tolower);
  const auto hits = searchModels(t, typed);
  ASSERT_FALSE(hits.empty());
  // Hits are row indexes, not keys, so the record is converted with indexOf before the search.
  EXPECT_NE(std::find(hits.begin(), hits.end(), t.indexOf(def)), hits.end());
  for (int i : hits) EXPECT_TRUE(t.rows()[i].selectable());
  EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end()));

  // The board rows are found by name, but never offered.
  ASSERT_NE(t.findByName("B3X"), nullptr);
  EXPECT_TRUE(searchModels(t, "b3x").empty());

  const auto m6a = searchModels(t, "M6A-");
  EXPECT_FALSE(m6a.empty());
  for (int i : m6a) EXPECT_EQ(t.rows()[i].family(), 10);

  std::size_t selectable = 0;
  for (const ModelRecord& r : t.rows()) selectable += r.selectable();
  // Empty text is a substring of every name, so no selectable row is filtered out.
  EXPECT_EQ(searchModels(t, "").size(), selectable);
  EXPECT_TRUE(searchModels(t, "no such model").empty());
}

}  // namespace
}  // namespace vor
