#include "platform/name_value_list.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NameValueListTest, KeepsOrderReplacesInPlaceAndRemovesOnEmpty) {
  NameValueList list;
  list.SetValue("a", "1");
  list.SetValue("copias", "3");
  list.SetValue("b", "2");
  list.SetValue("COPIAS", "0");
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Entries()[1].name, "COPIAS");
  EXPECT_EQ(list.Entries()[1].value, "0");
  EXPECT_EQ(list.Value("copias"), "0");

  list.SetValue("a", "");
  EXPECT_EQ(list.IndexOfName("a"), -1);
  EXPECT_EQ(list.Value("a"), "");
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

}  // namespace
}  // namespace platform
