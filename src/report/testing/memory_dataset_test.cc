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

}  // namespace
}  // namespace report
