#include "platform/text_converter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

TEST(TextConverterTest, ConvertsBetweenNamedCodePages) {
  struct Case {
    const char* to;
    const char* from;
    std::string text;
    std::string converted;
  };
  const Case cases[] = {
      {"UTF-8", "CP1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},  // При
      {"UTF-8", "CP932", "\x82\xA0", "\xE3\x81\x82"},                    // あ, two bytes in one
      {"CP866", "UTF-8", "\xE2\x94\x8C\xE2\x94\x80", "\xDA\xC4"},       // ┌─
      {"WINDOWS-1252", "UTF-8", "\xE2\x82\xAC", "\x80"},                 // €
      {"UTF-8", "CP1251", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    auto converter = TextConverter::Open(c.to, c.from);
    ASSERT_TRUE(converter.has_value());
    EXPECT_EQ(converter->Convert(c.text, "?"), c.converted);
    EXPECT_EQ(converter->ConvertExactly(c.text), c.converted);
  }
}

TEST(TextConverterTest, ReplacesWhatCannotBeConvertedByteByByte) {
  // 0x98 is no character in Windows-1251; a lone lead byte of CP932 at the end.
  auto from_1251 = TextConverter::Open("UTF-8", "CP1251");
  ASSERT_TRUE(from_1251.has_value());
  EXPECT_EQ(from_1251->Convert("a\x98" "b", "\xEF\xBF\xBD"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(from_1251->ConvertExactly("a\x98" "b"), std::nullopt);
  auto from_932 = TextConverter::Open("UTF-8", "CP932");
  ASSERT_TRUE(from_932.has_value());
  EXPECT_EQ(from_932->Convert("a\x82", "?"), "a?");
  // A character the target lacks: the whole UTF-8 sequence is one failure
  // only when converted exactly; by byte, each of its bytes is replaced.
  auto to_866 = TextConverter::Open("CP866", "UTF-8");
  ASSERT_TRUE(to_866.has_value());
  EXPECT_EQ(to_866->ConvertExactly("\xE2\x82\xAC"), std::nullopt);
  EXPECT_EQ(to_866->Convert("\xE2\x82\xAC", "?"), "???");
  EXPECT_EQ(to_866->ConvertExactly("ok"), "ok");  // a failure leaves no state behind
}

TEST(TextConverterTest, UnknownCodePagesOpenNoConverter) {
  EXPECT_FALSE(TextConverter::Open("UTF-8", "NO-SUCH-CODE-PAGE").has_value());
  EXPECT_FALSE(TextConverter::Open("CP99999", "UTF-8").has_value());
}

}  // namespace
}  // namespace platform
