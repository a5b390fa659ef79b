/*
 * Checks that RegionalFormatsFor maps each name to the expected table, that the strict lookup
 * accepts only listed locales, and that the environment reader takes numbers and dates from their
 * own variables. LocaleVariables saves LC_ALL, LC_NUMERIC, LC_TIME and LANG on construction and
 * puts them back on destruction. This lets the environment tests change process variables without
 * affecting later tests.
 */
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

TEST(RegionalFormatsTest, PicksTheTableRowForTheLocaleName) {
  struct Case {
    const char* locale;
    const char* decimal;
    const char* thousand;
    const char* short_date;
    const char* december;
  };
  // Empty, "C", "C.UTF-8", "POSIX" and unknown names all expect Spanish. Unlisted countries expect
  // their language's first table row: es_MX gives Spanish and ru_UA gives Russian.
  const Case cases[] = {
      {"es_ES.UTF-8", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"es_MX", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"C", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"C.UTF-8", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"POSIX", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"xx_YY", ",", ".", "dd/mm/yyyy", "diciembre"},
      {"en_US.UTF-8", ".", ",", "m/d/yyyy", "December"},
      {"en_GB", ".", ",", "dd/mm/yyyy", "December"},
      {"fr_FR.UTF-8", ",", "\u00A0", "dd/mm/yyyy", "décembre"},
      {"de_DE@euro", ",", ".", "dd.mm.yyyy", "Dezember"},
      {"it_IT", ",", ".", "dd/mm/yyyy", "dicembre"},
      {"pt_PT", ",", "\u00A0", "dd/mm/yyyy", "dezembro"},
      {"pt_BR.UTF-8", ",", ".", "dd/mm/yyyy", "dezembro"},
      {"ca_ES.UTF-8", ",", ".", "dd/mm/yyyy", "desembre"},
      {"ru_RU.UTF-8", ",", "\u00A0", "dd.mm.yyyy", "декабрь"},
      {"ru_UA", ",", "\u00A0", "dd.mm.yyyy", "декабрь"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    RegionalFormats f = RegionalFormatsFor(c.locale);
    EXPECT_EQ(f.decimal_separator, c.decimal);
    EXPECT_EQ(f.thousand_separator, c.thousand);
    EXPECT_EQ(f.short_date_format, c.short_date);
    // Index 11 is December, which tells apart the tables that share separators and masks.
    EXPECT_EQ(f.long_month_names[11], c.december);
  }
}

TEST(RegionalFormatsTest, ListedLocalesOnlyAreFoundByTheStrictLookup) {
  struct Case {
    const char* locale;
    const char* december;  // empty: refused
  };
  // Unlike RegionalFormatsFor, the strict lookup refuses es_MX and a bare "ru", while case, "-"
  // and a codeset or modifier are still accepted.
  const Case cases[] = {
      {"ru_RU", "декабрь"},       {"ru_RU.UTF-8", "декабрь"}, {"RU-ru", "декабрь"},
      {"de_DE@euro", "Dezember"}, {"pt_BR", "dezembro"},      {"es_ES", "diciembre"},
      {"es_MX", ""},              {"ru", ""},                 {"xx_YY", ""},
      {"C.UTF-8", ""},            {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::optional<RegionalFormats> f = ListedRegionalFormats(c.locale);
    // An empty expected December marks a name that must give nullopt.
    if (*c.december == '\0') {
      EXPECT_FALSE(f);
    } else {
      // ASSERT ends the case before f is dereferenced when it is empty.
      ASSERT_TRUE(f);
      EXPECT_EQ(f->long_month_names[11], c.december);
    }
  }
}

TEST(RegionalFormatsTest, SpanishNamesStartOnSunday) {
  RegionalFormats f = RegionalFormatsFor("es_ES");
  EXPECT_EQ(f.long_day_names[0], "domingo");
  EXPECT_EQ(f.long_day_names[6], "sábado");
  EXPECT_EQ(f.short_month_names[0], "ene");
  EXPECT_EQ(f.currency_string, "€");
  EXPECT_EQ(f.currency_format, 3);
  EXPECT_EQ(f.negative_currency_format, 8);
}

// Sets the locale variables for one test and puts the old values back.
class LocaleVariables {
 public:
  LocaleVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // A null is stored for an unset variable, so the destructor can unset it rather than set it
      // empty.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  // A null argument unsets the variable, while "" sets it empty, which the reader treats as unset.
  void Set(const char* lc_all, const char* lc_numeric, const char* lc_time, const char* lang) {
    const char* values[] = {lc_all, lc_numeric, lc_time, lang};
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (values[i]) {
        setenv(kNames[i], values[i], 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  // The order matches the arguments of Set.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(RegionalFormatsTest, NumbersAndDatesFollowTheirOwnVariables) {
  LocaleVariables variables;
  // With LC_ALL unset, LC_NUMERIC and LC_TIME each decide their part and LANG is not used.
  variables.Set(nullptr, "en_US.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8");
  const RegionalFormats f = RegionalFormatsFromEnvironment();
  EXPECT_EQ(f.decimal_separator, ".");
  EXPECT_EQ(f.thousand_separator, ",");
  EXPECT_EQ(f.currency_string, "$");
  EXPECT_EQ(f.short_date_format, "dd.mm.yyyy");
  // Index 2 is March.
  EXPECT_EQ(f.long_month_names[2], "März");
}

// Nothing is kept between calls: each reads the variables as they are then.
TEST(RegionalFormatsTest, EachReadSeesTheVariablesOfTheMoment) {
  LocaleVariables variables;
  struct Case {
    const char *lc_all, *lc_numeric, *lc_time, *lang;
    const char* decimal;
    const char* march;
  };
  // Row 2: LC_ALL outranks every other variable. Row 3: empty values count as unset, so LANG
  // decides both parts. Rows 1 and 4: nothing set, or C.UTF-8, give Spanish.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ",", "marzo"},
      {"en_US.UTF-8", "de_DE", "fr_FR", "es_ES", ".", "March"},
      {"", "", "", "de_DE.UTF-8", ",", "März"},
      {nullptr, nullptr, nullptr, "C.UTF-8", ",", "marzo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LC_ALL=") + (c.lc_all ? c.lc_all : "(unset)") +
                 " LANG=" + (c.lang ? c.lang : "(unset)"));
    variables.Set(c.lc_all, c.lc_numeric, c.lc_time, c.lang);
    const RegionalFormats f = RegionalFormatsFromEnvironment();
    EXPECT_EQ(f.decimal_separator, c.decimal);
    EXPECT_EQ(f.long_month_names[2], c.march);
  }
}

}  // namespace
}  // namespace platform
