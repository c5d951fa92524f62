// The lists objects keep their components and children in: every change keeps the order of the
// elements left, and elements that own something are moved, never copied, and each destroyed once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/CompactList.h"

namespace {

using engine::CompactList;

// Counts the live elements, so that a double destruction or a lost element shows.
struct Tracked {
  static inline int live = 0;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(Tracked&& other) noexcept : value(other.value) {
    other.value = -1;
    ++live;
  }
  Tracked& operator=(Tracked&& other) noexcept {
    value = other.value;
    other.value = -1;
    return *this;
  }
  Tracked(const Tracked&) = delete;
  ~Tracked() { --live; }
  int value;
};

std::vector<int> Values(const CompactList<std::unique_ptr<Tracked>>& list) {
  std::vector<int> values;
  for (const auto& element : list) values.push_back(element->value);
  return values;
}

std::vector<int> Values(const CompactList<Tracked>& list) {
  std::vector<int> values;
  for (const auto& element : list) values.push_back(element.value);
  return values;
}

struct Edit {
  std::string what;
  void (*apply)(CompactList<Tracked>&);
  std::vector<int> expected;
};

TEST(CompactListTest, EditsKeepTheOrderAndEachElementLivesOnce) {
  const std::vector<Edit> edits = {
      {"insert at the front", [](auto& l) { l.insert(l.begin(), Tracked(9)); }, {9, 0, 1, 2, 3, 4}},
      {"insert in the middle",
       [](auto& l) { l.insert(l.begin() + 2, Tracked(9)); },
       {0, 1, 9, 2, 3, 4}},
      {"insert at the end", [](auto& l) { l.insert(l.end(), Tracked(9)); }, {0, 1, 2, 3, 4, 9}},
      {"erase the first", [](auto& l) { l.erase(l.begin()); }, {1, 2, 3, 4}},
      {"erase the last", [](auto& l) { l.erase(l.end() - 1); }, {0, 1, 2, 3}},
      {"erase a range", [](auto& l) { l.erase(l.begin() + 1, l.begin() + 4); }, {0, 4}},
      {"erase where true",
       [](auto& l) { l.EraseIf([](const Tracked& t) { return t.value % 2; }); },
       {0, 2, 4}},
      {"grow past the room",
       [](auto& l) {
         for (int i = 5; i < 40; ++i) l.emplace_back(i);
         l.erase(l.begin() + 5, l.end());
       },
       {0, 1, 2, 3, 4}},
      {"clear", [](auto& l) { l.clear(); }, {}},
  };
  for (const Edit& edit : edits) {
    {
      CompactList<Tracked> list;
      for (int i = 0; i < 5; ++i) list.emplace_back(i);
      edit.apply(list);
      EXPECT_EQ(Values(list), edit.expected) << edit.what;
      EXPECT_EQ(Tracked::live, static_cast<int>(edit.expected.size())) << edit.what;
    }
    EXPECT_EQ(Tracked::live, 0) << edit.what << ": the list's end left elements alive";
  }
}

TEST(CompactListTest, OwningElementsMoveThroughGrowthAndSwap) {
  {
    CompactList<std::unique_ptr<Tracked>> list, other;
    list.reserve(2);
    for (int i = 0; i < 9; ++i) list.push_back(std::make_unique<Tracked>(i));
    EXPECT_GE(list.capacity(), list.size());
    list.swap(other);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Values(other), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Tracked::live, 9);
    std::vector<int> backwards;
    for (auto it = other.rbegin(); it != other.rend(); ++it) backwards.push_back((*it)->value);
    EXPECT_EQ(backwards, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  }
  EXPECT_EQ(Tracked::live, 0);
}

// A full list that is handed one of its own elements must copy it before its block goes.
TEST(CompactListTest, AnElementOfTheListItselfSurvivesTheGrowthItCauses) {
  CompactList<std::string> list;
  list.push_back(std::string(40, 'a'));  // longer than a string keeps inline
  ASSERT_EQ(list.size(), list.capacity());
  list.push_back(list[0]);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], std::string(40, 'a'));
  EXPECT_EQ(list[0], list[1]);
}

}  // namespace
