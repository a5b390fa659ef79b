/*
 * Checks ClassifyName against tables of names and company lists, and records which prefixes the
 * company test is asked for. It also checks how the character helpers count and cut, and how
 * NameValueList folds case, removes on an empty value and keeps names whole. Each case builds a
 * fresh Companies, so its record of questions starts empty.
 */
#include "settings/setting_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

// The company test of the store: some entry contains the prefix. The
// prefixes asked are recorded, so the table also shows when the list is
// consulted at all.
struct Companies {
  std::vector<std::string> entries;
  std::vector<std::string> asked;
  bool operator()(const std::string& prefix) {
    asked.push_back(prefix);
    for (const std::string& entry : entries) {
      // A prefix is a company when some entry contains it, so the entry "12345678" makes both
      // "1234567" and "2345678" companies. An empty prefix never counts, although find would match
      // it at offset 0.
      if (!prefix.empty() && entry.find(prefix) != std::string::npos) return true;
    }
    return false;
  }
};

// Turns a kind into text so that EXPECT_STREQ failures print readable names. "?" is reached only
// by a value outside the three enumerators.
const char* KindName(NameKind kind) {
  switch (kind) {
    case NameKind::kPlain: return "plain";
    case NameKind::kUser: return "user";
    case NameKind::kCompany: return "company";
  }
  return "?";
}

TEST(ClassifyNameTest, KindsOfNamesOverSeveralCompanyLists) {
  struct Case {
    std::vector<std::string> companies;
    std::string name;
    const char* kind;
    std::string key_part;
    std::string registry_path;
  };
  const std::vector<std::string> none;
  const std::vector<std::string> small = {"1", "2"};
  const std::vector<std::string> seven = {"1234567"};
  const std::vector<std::string> eight = {"12345678"};
  const std::vector<std::string> word = {"default"};
  // The user prefix is tested before the company one, so "us 1234567 x" is a user setting even
  // with "1234567" listed. "1 ANA   xy" qualifies by length and blank, but no entry contains "1
  // ana  ", so it stays plain.
  const Case cases[] = {
      {none, "US Color", "user", "Color", "\\User\\Settings\\Color"},
      {none, "us color", "user", "color", "\\User\\Settings\\color"},
      {none, "uS Ventana Principal", "user", "Ventana Principal", "\\User\\Settings\\Ventana Principal"},
      {none, "us ", "user", "", "\\User\\Settings\\"},
      {none, "us", "plain", "", ""},
      {none, "usuario", "plain", "", ""},
      {seven, "us 1234567 x", "user", "1234567 x", "\\User\\Settings\\1234567 x"},
      {none, "1234567 albaranventa_imprimir_copias", "plain", "", ""},
      {small, "1 albaranventa_imprimir_copias", "plain", "", ""},
      {small, "1 tarifaventa", "plain", "", ""},
      {seven, "1234567 albaranventa_imprimir_copias", "company", "albaranventa_imprimir_copias",
       "\\System\\Databases\\1234567\\Settings\\albaranventa_imprimir_copias"},
      {seven, "1234567 Ab", "company", "Ab", "\\System\\Databases\\1234567\\Settings\\Ab"},
      {seven, "1234567 A", "plain", "", ""},  // nine characters
      {seven, "1234567 ñ", "plain", "", ""},  // nine characters, ten bytes
      {seven, "1234567 ñx", "company", "ñx", "\\System\\Databases\\1234567\\Settings\\ñx"},
      {seven, "12345678 xy", "plain", "", ""},
      {eight, "2345678 xy", "company", "xy", "\\System\\Databases\\2345678\\Settings\\xy"},
      {eight, "1234567 xy", "company", "xy", "\\System\\Databases\\1234567\\Settings\\xy"},
      {small, "1 ANA   xy", "plain", "", ""},
      {word, "default printer", "company", "printer", "\\System\\Databases\\default\\Settings\\printer"},
      {word, "DEFAULT Printer", "company", "Printer", "\\System\\Databases\\default\\Settings\\Printer"},
      {none, "default printer", "plain", "", ""},
      {word, "initial wait", "plain", "", ""},
      {small, "updates path", "plain", "", ""},
      {word, "database host", "plain", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " with " + std::to_string(c.companies.size()) + " companies");
    Companies companies{c.companies, {}};
    const NameClass result = ClassifyName(c.name, std::ref(companies));
    EXPECT_STREQ(KindName(result.kind), c.kind);
    EXPECT_EQ(result.key_part, c.key_part);
    EXPECT_EQ(result.registry_path, c.registry_path);
  }
}

TEST(ClassifyNameTest, AsksTheCompanyListOnlyWhenLengthAndBlankQualify) {
  struct Case {
    std::string name;
    std::vector<std::string> asked;
  };
  // Names that fail the length test or the blank test, or that start with "us ", must leave the
  // record empty. For example, "logged user" has "u" as its 8th character, and "1234567 ñ" has ten
  // bytes but only nine characters.
  const Case cases[] = {
      {"default printer", {"default"}},
      {"initial wait", {"initial"}},
      {"updates path", {"updates"}},
      {"DataBas Ex", {"databas"}},
      {"Ñandúes y más", {"Ñandúes"}},  // the prefix is lowered for A-Z only
      {"logged user", {}},
      {"us default printer", {}},
      {"1234567 ñ", {}},
      {"tablet", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Companies companies;
    // std::ref makes the std::function call this Companies object rather than a copy, so the asked
    // record read below is the one that was filled.
    ClassifyName(c.name, std::ref(companies));
    EXPECT_EQ(companies.asked, c.asked);
  }
}

// Each ñ is two bytes, so a count by bytes would give 32766 for the long string. Cuts past the end
// give the empty text or the whole text.
TEST(CharacterTest, CountsAndCutsByCharacter) {
  EXPECT_EQ(CharacterCount("1234567 ñ"), 9u);
  std::string enyes;
  for (int i = 0; i < 16383; ++i) enyes += "ñ";
  EXPECT_EQ(CharacterCount(enyes), 16383u);
  EXPECT_EQ(FromCharacter("añb cd", 3), " cd");
  EXPECT_EQ(FromCharacter("ab", 5), "");
  // "ñañañañ" is seven characters but eleven bytes (four ñ of two bytes plus three a), so the cut
  // falls just before the blank at byte 11.
  EXPECT_EQ(FirstCharacters("ñañañañ x", 7), "ñañañañ");
  EXPECT_EQ(FirstCharacters("ab", 7), "ab");
}

TEST(NameValueListTest, IgnoresLetterCaseAndEmptyMeansUnset) {
  NameValueList list;
  list.Set("Camión Grúa", "1");
  EXPECT_EQ(list.Get("CAMIÓN GRÚA"), "1");
  EXPECT_EQ(list.Get("camión grúa"), "1");
  // A second spelling that folds to the same name overwrites the one entry instead of adding
  // another.
  list.Set("CAMIÓN grúa", "2");
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.Get("Camión Grúa"), "2");
  // Storing the empty value removes the entry, so Contains, Get and size all treat the name as
  // never set.
  list.Set("camión grúa", "");
  EXPECT_FALSE(list.Contains("Camión Grúa"));
  EXPECT_EQ(list.Get("Camión Grúa"), "");
  EXPECT_EQ(list.size(), 0u);
}

TEST(NameValueListTest, NameWithEqualsSignStaysWhole) {
  NameValueList list;
  list.Set("a=b", "c=d");
  EXPECT_EQ(list.Get("a=b"), "c=d");
  // Only the whole name "a=b" is a key, so its part before "=" finds nothing.
  EXPECT_EQ(list.Get("a"), "");
  EXPECT_FALSE(list.Contains("a"));
}

}  // namespace
}  // namespace settings
