/*
 * Checks the round trip of all 256 bytes, Spanish text in both directions, the replacement of
 * characters the code page lacks or that are malformed, and reading text in either encoding.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CodepageTest, EveryByteSurvivesARoundTrip) {
  std::string all;
  // All 256 bytes, including the five unassigned ones, which must survive through their C1 code
  // points.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(CodepageTest, ConvertsSpanishText) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  // The emoji is one four-byte sequence, decoded as one code point and replaced by a single '?'.
  const Case cases[] = {
      {"Año ñandú", "A\xF1o \xF1" "and\xFA"},
      {"º€¿¡", "\xBA\x80\xBF\xA1"},
      {"Ł", "?"},           // not in the code page
      {"\xC3", "?"},        // truncated sequence
      {"\xC0\xAF", "??"},   // overlong form
      {"😀x", "?x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
  EXPECT_EQ(Cp1252ToUtf8("A\xF1" "o \x80"), "Año €");
}

TEST(CodepageTest, ReadsEitherEncoding) {
  EXPECT_EQ(Utf8OrCp1252("cañón"), "cañón");
  EXPECT_EQ(Utf8OrCp1252("ca\xF1\xF3" "n"), "cañón");
  EXPECT_EQ(Utf8Length("cañón€"), 6u);
}

}  // namespace
}  // namespace platform
