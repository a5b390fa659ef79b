#include "report/testing/memory_dataset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace report {
namespace {

// Rows are kept packed: every kind of value comes back as it went in, a row
// shorter than the field list reads null past its end, and a text larger
// than the storage's chunks is kept whole.
TEST(MemoryDataSetTest, GivesBackEveryValueAsStored) {
  const std::string big(300 * 1024, 'x');
  const std::vector<std::vector<Value>> rows = {
      {Value(), Value(true), Value(false), Value(int64_t{-7}), Value(2.5), Value(std::string()), Value(DateTime{45322.5})},
      {Value(std::string("Núñez")), Value(int64_t{1} << 40)},
      {Value(big), Value(std::string("después"))},
  };
  MemoryDataSet data({"A", "B", "C", "D", "E", "F", "G"}, rows);
  ASSERT_EQ(data.RowCount(), rows.size());
  data.Open();
  const char* const fields[] = {"A", "B", "C", "D", "E", "F", "G"};
  for (const std::vector<Value>& row : rows) {
    ASSERT_FALSE(data.Eof());
    for (size_t f = 0; f < 7; ++f) {
      SCOPED_TRACE(fields[f]);
      EXPECT_EQ(data.FieldValue(fields[f]), f < row.size() ? row[f] : Value());
    }
    EXPECT_EQ(data.FieldValue("NoSuchField"), Value());
    data.Next();
  }
  // Past the end the last row stays readable.
  EXPECT_TRUE(data.Eof());
  EXPECT_EQ(data.FieldValue("A"), rows.back()[0]);
}

// A detail shows, for each master row, its rows in their stored order:
// numbers match by value whatever their type, a number and a text by the
// text the engine prints, nulls only nulls, and every link must hold.
TEST(MemoryDataSetTest, DetailRowsFollowTheMastersRow) {
  MemoryDataSet detail({"K", "K2", "N"}, {{Value(int64_t{1}), Value(std::string("a")), Value(std::string("r0"))},
                                          {Value(std::string("1")), Value(std::string("a")), Value(std::string("r1"))},
                                          {Value(1.0), Value(std::string("b")), Value(std::string("r2"))},
                                          {Value(2.5), Value(std::string("a")), Value(std::string("r3"))},
                                          {Value(std::string("2,5")), Value(std::string("a")), Value(std::string("r4"))},
                                          {Value(), Value(std::string("a")), Value(std::string("r5"))},
                                          {Value(std::string("")), Value(std::string("a")), Value(std::string("r6"))},
                                          {Value(int64_t{1}), Value(std::string("a")), Value(std::string("r7"))}});
  struct Case {
    const char* name;
    Value key, key2;
    bool both_links;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"integer key", Value(int64_t{1}), Value(), false, {"r0", "r1", "r2", "r7"}},
      {"double key", Value(1.0), Value(), false, {"r0", "r1", "r2", "r7"}},
      {"text key", Value(std::string("1")), Value(), false, {"r0", "r1", "r2", "r7"}},
      {"decimal number and its text", Value(2.5), Value(), false, {"r3", "r4"}},
      {"null matches null only", Value(), Value(), false, {"r5"}},
      {"empty text", Value(std::string("")), Value(), false, {"r6"}},
      {"two links", Value(int64_t{1}), Value(std::string("a")), true, {"r0", "r1", "r7"}},
      {"no row", Value(int64_t{9}), Value(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDataSet master({"MK", "MK2"}, {{c.key, c.key2}});
    std::vector<std::pair<std::string, std::string>> links = {{"MK", "k"}};
    if (c.both_links) links.push_back({"mk2", "K2"});
    detail.SetMaster(&master, links);
    master.Open();
    detail.Open();
    std::vector<std::string> seen;
    for (; !detail.Eof(); detail.Next()) seen.push_back(std::get<std::string>(detail.FieldValue("N")));
    EXPECT_EQ(seen, c.rows);
  }
  // A master past its end shows no detail rows.
  MemoryDataSet master({"MK"}, {});
  detail.SetMaster(&master, {{"MK", "K"}});
  master.Open();
  detail.Open();
  EXPECT_TRUE(detail.Eof());
}

}  // namespace
}  // namespace report
