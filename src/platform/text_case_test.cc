/*
 * Tests both case rules: ASCII lowering and raising leave non-ASCII bytes as they are, Unicode
 * folding pairs capitals across Latin, Polish, Greek and Cyrillic and maps ß to ss, and invalid
 * bytes and NUL survive folding. Table tests run each pair under SCOPED_TRACE so a failing pair is
 * named.
 */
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
      {"×", "÷", false},          {"ß", "ss", true},   {"STRASSE", "straße", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same);
  }
}

// The two rules side by side: the ASCII rule pairs only A to Z with a to z.
TEST(TextCaseTest, TheAsciiRuleLeavesEveryOtherLetterAlone) {
  struct Case {
    const char* a;
    const char* b;
    bool ascii;    // SameTextAsciiIgnoringCase
    bool unicode;  // SameTextIgnoringCase
  };
  const Case cases[] = {
      {"TipoDoc", "tipodoc", true, true},  {"AÑO", "año", false, true},
      {"AÑO", "aÑo", true, true},          {"CÓDIGO", "código", false, true},
      {"СЧЁТ", "счёт", false, true},       {"Ñandú", "ÑANDÚ", false, true},
      {"año", "ano", false, false},        {"jpg", "jpeg", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    // "AÑO" and "aÑo" match under the ASCII rule because the Ñ bytes are identical in both; "AÑO"
    // and "año" do not, as Ñ and ñ are different bytes.
    EXPECT_EQ(SameTextAsciiIgnoringCase(c.a, c.b), c.ascii);
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.unicode);
  }
  EXPECT_EQ(AsciiLower("СЧЁТ Ñ"), "СЧЁТ Ñ");
  EXPECT_EQ(AsciiLower('Q'), 'q');
  // A non-ASCII byte is never changed by the char overload.
  EXPECT_EQ(AsciiLower('\xC3'), '\xC3');
}

TEST(TextCaseTest, FoldingKeepsInvalidBytes) {
  // A lone \xC3 is an unfinished sequence, so only the A before it is folded.
  EXPECT_EQ(FoldCase(std::string("A\xC3", 2)), std::string("a\xC3", 2));
  EXPECT_EQ(FoldCase(std::string("\xFF" "B", 2)), std::string("\xFF" "b", 2));
  // The NUL stops glib's validation, so it is kept as a byte and folding resumes after it; the
  // trailing \xD0 is a lead byte with no continuation, also kept.
  EXPECT_EQ(FoldCase(std::string("Ñ\0Я\xD0", 6)), std::string("ñ\0я\xD0", 6));
}

}  // namespace
}  // namespace platform
