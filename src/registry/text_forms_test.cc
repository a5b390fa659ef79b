/*
 * Tests the registry's text conversions: integers, floats and dates written and read with regional
 * formats, text read as a boolean, and binary data escaped to text and back. Spanish() and
 * English() build their RegionalFormats once, on first use, and every float and date test shares
 * them. SerialDate turns a calendar date into the day number that the date functions return and
 * accept. Each table-driven test runs its cases in a loop under SCOPED_TRACE, so a failure names
 * the input text, or the Spanish text for float writes.
 */
#include "registry/text_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/calendar.h"
#include "platform/regional.h"

namespace registry {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

const platform::RegionalFormats& Spanish() {
  // The function-local static is built on the first call and reused by every later call.
  static const platform::RegionalFormats formats = platform::RegionalFormatsFor("es_ES");
  return formats;
}

double SerialDate(int year, int month, int day) {
  return static_cast<double>(platform::DateToSerialDay(year, month, day));
}

const platform::RegionalFormats& English() {
  static const platform::RegionalFormats formats = platform::RegionalFormatsFor("en_US");
  return formats;
}

TEST(IntegerTextTest, WritesPlainDecimal) {
  EXPECT_EQ(IntegerToText(-5), "-5");
  EXPECT_EQ(IntegerToText(0), "0");
  // -2147483647 - 1 spells the minimum 32-bit value without a literal that would overflow int
  // before being negated.
  EXPECT_EQ(IntegerToText(2147483647), "2147483647");
  EXPECT_EQ(IntegerToText(-2147483647 - 1), "-2147483648");
}

TEST(IntegerTextTest, ReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Leading spaces, a plus sign, leading zeros and three hexadecimal prefixes ($, 0x, x) are
  // accepted. Hexadecimal is read as 32 unsigned bits, so $FFFFFFFF gives -1 rather than being
  // refused.
  const Case cases[] = {
      {"-5", -5},
      {" 7", 7},
      {"+7", 7},
      {"$1F", 31},
      {"0x1F", 31},
      {"x1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToInteger(c.text), c.value);
  }
}

TEST(IntegerTextTest, RefusesAnythingElse) {
  // Trailing spaces, fractions, exponents, doubled signs and values outside the 32-bit range are
  // refused, in hexadecimal too: $100000000 needs 33 bits.
  for (const char* text : {"abc", "", " ", "7 ", "1.5", "2147483648", "-2147483649", "$", "0x",
                           "$100000000", "--1", "1e3"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TextToInteger(text), ConversionError);
  }
  // The message quotes the rejected text exactly.
  EXPECT_THAT([] { TextToInteger("abc"); },
              ThrowsMessage<ConversionError>(StrEq("'abc' is not a valid integer value")));
}

TEST(FloatTextTest, WritesTheGeneralFormat) {
  struct Case {
    double value;
    const char* spanish;
    const char* english;
  };
  // Values keep at most 15 significant digits: 999999999999999.9 rounds up to 1E15, 0.1 + 0.2
  // becomes 0,3 and 1/3 shows fifteen threes. Exponent form starts below 0.0001 and at 1E15, with
  // no plus sign or leading zeros in the exponent. Negative zero prints as 0, and only the decimal
  // separator differs between the regions.
  const Case cases[] = {
      {0.0, "0", "0"},
      {-0.0, "0", "0"},
      {1e20, "1E20", "1E20"},
      {1.5e-7, "1,5E-7", "1.5E-7"},
      {0.0001, "0,0001", "0.0001"},
      {0.00001, "1E-5", "1E-5"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {999999999999999.9, "1E15", "1E15"},
      {1e15, "1E15", "1E15"},
      {0.1 + 0.2, "0,3", "0.3"},
      {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
      {-2.5, "-2,5", "-2.5"},
      {-1e-10, "-1E-10", "-1E-10"},
      {123456789012345678.0, "1,23456789012346E17", "1.23456789012346E17"},
      {123456.789, "123456,789", "123456.789"},
      {1234567.0, "1234567", "1234567"},
      {100.0, "100", "100"},
      {0.5, "0,5", "0.5"},
      {std::numeric_limits<double>::infinity(), "INF", "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spanish);
    EXPECT_EQ(FloatToText(c.value, Spanish()), c.spanish);
    EXPECT_EQ(FloatToText(c.value, English()), c.english);
  }
}

TEST(FloatTextTest, ReadsWithTheRegionalSeparator) {
  struct Case {
    const char* text;
    double value;
  };
  // Surrounding spaces, a missing integer part, a lower-case e and a plus sign are all accepted.
  const Case cases[] = {
      {"0", 0.0},       {"-2,5", -2.5},  {"1,5E-7", 1.5e-7}, {"1E20", 1e20},
      {" 3,25 ", 3.25}, {"1e3", 1000.0}, {",5", 0.5},        {"+4", 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(TextToFloat(c.text, Spanish()), c.value);
  }
  EXPECT_DOUBLE_EQ(TextToFloat("1.5", English()), 1.5);
  EXPECT_TRUE(std::isnan(TextToFloat("NAN", Spanish())));
  EXPECT_EQ(TextToFloat("-INF", Spanish()), -std::numeric_limits<double>::infinity());

  // With Spanish formats the English point is refused, as are a second comma, an incomplete
  // exponent, an inner space and 1e999, which overflows a double.
  for (const char* text : {"1.5", "", "abc", "1,5,5", "1E", "1E+", "1 000", "1e999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TextToFloat(text, Spanish()), ConversionError);
  }
}

TEST(FloatTextTest, WrittenTextsReadBackTo15Digits) {
  for (double value : {3.141592653589793, -1e-300, 6.02214076e23, 0.1, 42.0, -7e-4}) {
    SCOPED_TRACE(value);
    const double back = TextToFloat(FloatToText(value, Spanish()), Spanish());
    // The tolerance is relative, 1e-14 of the magnitude, which fits the 15 significant digits that
    // are written.
    EXPECT_NEAR(back, value, std::fabs(value) * 1e-14);
  }
}

TEST(DateTextTest, WritesTheShortDateFormat) {
  const double march_5 = SerialDate(2024, 3, 5) + 0.75;  // 18:00, dropped
  // Spanish puts the day first and pads day and month to two digits; English puts the month first,
  // unpadded.
  EXPECT_EQ(DateToText(march_5, Spanish()), "05/03/2024");
  EXPECT_EQ(DateToText(march_5, English()), "3/5/2024");
  EXPECT_EQ(DateToText(SerialDate(1899, 12, 30), Spanish()), "30/12/1899");
  // Years below 1000 are padded to four digits.
  EXPECT_EQ(DateToText(SerialDate(999, 1, 2), Spanish()), "02/01/0999");
  platform::RegionalFormats german = platform::RegionalFormatsFor("de_DE");
  EXPECT_EQ(DateToText(march_5, german), "05.03.2024");
}

TEST(DateTextTest, ReadsInTheOrderOfTheFormat) {
  struct Case {
    const char* text;
    int year, month, day;
  };
  // Reading accepts a one-digit day and month and surrounding spaces, and it checks leap years:
  // 29/02/2000 passes, while 29/02/2023 is refused below.
  const Case spanish[] = {
      {"05/03/2024", 2024, 3, 5},
      {"5/3/2024", 2024, 3, 5},
      {" 29/02/2000 ", 2000, 2, 29},
      {"31/12/1899", 1899, 12, 31},
  };
  for (const Case& c : spanish) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToDate(c.text, Spanish()), SerialDate(c.year, c.month, c.day));
  }
  EXPECT_EQ(TextToDate("3/5/2024", English()), SerialDate(2024, 3, 5));
  // Both regions read onto the same day count, so consecutive dates written in different orders
  // differ by exactly one.
  EXPECT_EQ(TextToDate("1/1/2001", English()) - TextToDate("31/12/2000", Spanish()), 1.0);

  // Refused: ISO order, other separators, a day or month out of range, a missing year, trailing
  // text, a three-digit day and a five-digit year.
  for (const char* text : {"", "2024-03-05", "32/01/2024", "29/02/2023", "05/13/2024", "05/03",
                           "05/03/2024x", "05-03-2024", "005/03/2024", "05/03/20245"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TextToDate(text, Spanish()), ConversionError);
  }
}

TEST(BoolTextTest, FalseOnlyForFalseAndZero) {
  struct Case {
    const char* text;
    bool value;
  };
  // Only "false" in any letter case and the exact text "0" give false; empty text, "00" and " 0"
  // are true.
  const Case cases[] = {
      {"true", true},   {"TRUE", true},   {"1", true},  {"yes", true},
      {"", true},       {"00", true},     {" 0", true}, {"false", false},
      {"False", false}, {"FALSE", false}, {"0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToBool(c.text), c.value);
  }
}

TEST(BinaryTextTest, EscapesFiveBytes) {
  using namespace std::string_literals;
  struct Case {
    std::string data;
    std::string text;
  };
  // Five bytes are escaped as a backslash and three octal digits: NUL, line feed, carriage return,
  // apostrophe and backslash. Other bytes are copied, bytes above 0x7F included.
  const Case cases[] = {
      {"\0A\\"s, "\\000A\\134"},
      {"\n\r'"s, "\\012\\015\\047"},
      {"plain \x80\xFF"s, "plain \x80\xFF"},
      {""s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeBinary(c.data), c.text);
    EXPECT_EQ(DecodeBinary(c.text), c.data);
  }
}

TEST(BinaryTextTest, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = EncodeBinary(all);
  // Each of the five escaped bytes grows from one character to four, adding 3 each: 256 + 15 =
  // 271.
  EXPECT_EQ(text.size(), all.size() + 5 * 3);
  EXPECT_EQ(DecodeBinary(text), all);
  // ASSERT stops at the first failing byte value, which the streamed b names.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ASSERT_EQ(DecodeBinary(EncodeBinary(one)), one) << b;
  }
}

TEST(BinaryTextTest, DecodesWhatOtherWritersStore) {
  struct Case {
    const char* text;
    const char* data;
  };
  // The decoder also takes escapes it never writes: a backslash before an apostrophe or another
  // backslash yields that character. \101 is octal 65, "A".
  const Case cases[] = {
      {"\\'", "'"},  // an apostrophe escaped by a backslash
      {"\\\\", "\\"},    {"x\\101y", "xAy"},
      {"x\\", "x\\"},  // ends inside an escape: the rest is copied
      {"x\\0", "x\\0"},  {"x\\01", "x\\01"},
      {"\\9zz", "\xDA"},  // digits are not validated: 9*64 + 74*8 + 74 = 0x4DA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeBinary(c.text), c.data);
  }
}

}  // namespace
}  // namespace registry
