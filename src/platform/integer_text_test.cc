/*
 * Checks the integer-text helpers against tables of texts. StrToIntOrZero takes only whole signed
 * decimal text within 32 bits, StrToInt throws ConversionError with its Spanish message where that
 * fails, and ProfileInt reads decimal or "0x" hexadecimal and falls back to the default it is
 * given.
 */
#include "platform/integer_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(IntegerTextTest, StrToIntOrZeroTakesOnlyWholeDecimalIntegers) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // Each row pairs a text with its result; the failing rows cover one past each 32-bit bound, a
  // blank before or after, a lone sign, a fraction and a hexadecimal prefix, and all of them read
  // as 0.
  const Case cases[] = {
      {"120", 120},         {"-5", -5},          {"+7", 7},          {"007", 7},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"", 0},              {"12abc", 0},        {"abc", 0},         {"2147483648", 0},
      {"-2147483649", 0},   {"99999999999999999999", 0},             {"0x10", 0},
      {" 12", 0},           {"12 ", 0},          {"-", 0},           {"1.5", 0},
  };
  for (const Case& c : cases) {
    // Puts the failing text into the message, since the loop alone reports only the two numbers.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToIntOrZero(c.text), c.expected);
  }
}

TEST(IntegerTextTest, StrToIntRaisesOnText) {
  EXPECT_EQ(StrToInt("3055"), 3055);
  EXPECT_THAT([] { StrToInt("abc"); },
              ThrowsMessage<ConversionError>(StrEq("'abc' no es un valor entero válido")));
  EXPECT_THROW(StrToInt(""), ConversionError);
  // A "0x" prefix is not decimal, so StrToInt refuses a text that ProfileInt reads.
  EXPECT_THROW(StrToInt("0xBEF"), ConversionError);
}

TEST(IntegerTextTest, ProfileIntReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // The default 3055 equals 0xBEF, so rows such as "0x0BEF" and "0X0bef" pass by reading
  // hexadecimal, while "0xZZ", "$BEF" and "0x" pass only by falling back. "0x100000000" needs 33
  // bits and falls back, and "-1" shows that a sign is taken in decimal.
  const Case cases[] = {
      {"3050", 3050}, {"0x0BEF", 3055}, {"0X0bef", 3055}, {"0xbef", 3055}, {"", 3055},
      {"abc", 3055},  {"0x", 3055},     {"0xZZ", 3055},   {"0x100000000", 3055},
      {"99999999999", 3055},            {"-1", -1},       {"$BEF", 3055},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProfileInt(c.text, 3055), c.expected);
  }
}

}  // namespace
}  // namespace platform
