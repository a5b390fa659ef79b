/*
 * Checks NameValueList's order of entries, replacement in place and removal on an empty value.
 * Also checks lookups that ignore case, non-ASCII letters included, and the split of a name at
 * "=". Finally it checks that SetValues leaves exactly the entries and positions that calling
 * SetValue once per pair would.
 */
#include "platform/name_value_list.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NameValueListTest, KeepsOrderReplacesInPlaceAndRemovesOnEmpty) {
  NameValueList list;
  list.SetValue("a", "1");
  list.SetValue("copias", "3");
  list.SetValue("b", "2");
  // "COPIAS" folds to the same key as "copias", so it replaces position 1, and the stored name
  // takes the new case.
  list.SetValue("COPIAS", "0");
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Entries()[1].name, "COPIAS");
  EXPECT_EQ(list.Entries()[1].value, "0");
  EXPECT_EQ(list.Value("copias"), "0");

  list.SetValue("a", "");
  EXPECT_EQ(list.IndexOfName("a"), -1);
  EXPECT_EQ(list.Value("a"), "");
  // Removing a name that is not present changes nothing.
  list.SetValue("nuevo", "");
  EXPECT_EQ(list.Count(), 2u);
}

TEST(NameValueListTest, LookupsIgnoreCaseAndAbsentReadsEmpty) {
  NameValueList list;
  list.SetValue("tiendas", "1,2");
  list.SetValue("año", "2024");
  EXPECT_EQ(list.Value("TIENDAS"), "1,2");
  EXPECT_EQ(list.Value("AÑO"), "2024");
  EXPECT_EQ(list.Value("meses"), "");
}

TEST(NameValueListTest, SplitsTheEntryTextAtItsFirstEquals) {
  NameValueList list;
  list.SetValue("filtro", "a=b");
  list.SetValue("x=y", "z");
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Value("filtro"), "a=b");
  EXPECT_EQ(list.Entries()[1].name, "x");
  EXPECT_EQ(list.Entries()[1].value, "y=z");
  list.SetValue("x=y", "");  // no entry is named "x=y": nothing to remove
  EXPECT_EQ(list.Count(), 2u);
}

TEST(NameValueListTest, SetValuesEqualsSetValueOneByOne) {
  // Names in two letter cases, one holding "=", sets, removals and sets
  // again after removal, onto a list that already holds entries.
  std::vector<std::pair<std::string, std::string>> pairs;
  const char* names[] = {"a", "A", "año", "AÑO", "b=c", "b", "copias", "x"};
  unsigned seed = 7;
  for (int i = 0; i < 400; ++i) {
    // A fixed seed for this linear congruential step makes the 400 pairs the same on every run.
    // About a third of them are removals.
    seed = seed * 1103515245u + 12345u;
    // Both cases of "a" and "año", plus "b=c" and "b", exercise folding and the "=" split, which
    // collide on the same keys.
    const std::string name = names[(seed >> 8) % 8];
    const bool remove = (seed >> 16) % 3 == 0;
    pairs.emplace_back(name, remove ? "" : std::to_string(i));
  }
  NameValueList one_by_one;
  NameValueList at_once;
  // Both lists start with the same two entries, so the batch also edits and removes entries it did
  // not create.
  for (NameValueList* list : {&one_by_one, &at_once}) {
    list->SetValue("copias", "0");
    list->SetValue("z", "1");
  }
  for (const auto& [name, value] : pairs) one_by_one.SetValue(name, value);
  at_once.SetValues(pairs);
  ASSERT_EQ(at_once.Count(), one_by_one.Count());
  for (size_t i = 0; i < at_once.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at_once.Entries()[i].name, one_by_one.Entries()[i].name);
    EXPECT_EQ(at_once.Entries()[i].value, one_by_one.Entries()[i].value);
    // The index rebuilt by SetValues must agree with each entry's actual position.
    EXPECT_EQ(at_once.IndexOfName(at_once.Entries()[i].name), static_cast<int>(i));
  }
  // Later changes still find every entry where it is.
  at_once.SetValue(at_once.Entries().front().name, "");
  // Removing the first entry shifts every later position, and the loop below checks that the index
  // followed.
  one_by_one.SetValue(one_by_one.Entries().front().name, "");
  for (size_t i = 0; i < at_once.Count(); ++i) {
    EXPECT_EQ(at_once.IndexOfName(at_once.Entries()[i].name), static_cast<int>(i));
    EXPECT_EQ(at_once.Entries()[i].name, one_by_one.Entries()[i].name);
  }
}

}  // namespace
}  // namespace platform
