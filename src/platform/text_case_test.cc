#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextCaseTest, AsciiOnlyConversionsLeaveOtherLettersAlone) {
  EXPECT_EQ(AsciiLower("-Fecha-DESDE ÑÁ"), "-fecha-desde ÑÁ");
  EXPECT_EQ(AsciiUpper("o'brien ñandú"), "O'BRIEN ñANDú");
}

TEST(TextCaseTest, FoldingMatchesCapitalsBeyondAscii) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"MESES", "meses", true},   {"AÑO", "año", true},     {"ÀÉÎÕÜ", "àéîõü", true},
      {"ŁÓDŹ", "łódź", true},     {"ŸŒ", "ÿœ", true},       {"ΣΟΦΊΑ", "σοφία", true},
      {"МОСКВА Ё", "москва ё", true},                        {"año", "ano", false},
      {"×", "÷", false},          {"ß", "ss", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same);
  }
}

TEST(TextCaseTest, FoldingKeepsInvalidBytes) {
  EXPECT_EQ(FoldCase(std::string("A\xC3", 2)), std::string("a\xC3", 2));
  EXPECT_EQ(FoldCase(std::string("\xFF" "B", 2)), std::string("\xFF" "b", 2));
}

}  // namespace
}  // namespace platform
