#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The regional formats that numbers, dates and currency follow in printed
// documents, with the field names and conventions of Delphi's format
// settings: date and time formats are Delphi masks ("dd/mm/yyyy", "hh:nn"),
// day names start on Sunday, currency_format and negative_currency_format
// are Delphi's CurrencyFormat/NegCurrFormat codes.
//
// The values come from a small table of our own, so no installed locale is
// needed; the program's documents are Spanish, so Spanish is the default.
struct RegionalFormats {
  std::string decimal_separator, thousand_separator, date_separator, time_separator;
  std::string short_date_format, long_date_format, short_time_format, long_time_format;
  std::array<std::string, 12> short_month_names, long_month_names;
  // The month names after a day number ("31 января"), for languages whose
  // dates decline them; empty strings where the long names serve.
  std::array<std::string, 12> genitive_month_names;
  std::array<std::string, 7> short_day_names, long_day_names;  // Sunday first
  std::string time_am, time_pm, currency_string;
  int currency_format = 3, negative_currency_format = 8, currency_decimals = 2;
};

// The formats the process's environment names: numbers and currency from
// LC_ALL, else LC_NUMERIC, else LANG; dates, times and names from LC_ALL,
// else LC_TIME, else LANG. Empty variables count as unset. Reads the
// variables at each call and keeps nothing: the program reads them once at
// start-up and hands the result to whoever formats numbers and dates.
RegionalFormats RegionalFormatsFromEnvironment();

// The locales with formats of their own, as "language_COUNTRY": the names
// ListedRegionalFormats accepts.
std::vector<std::string_view> ListedLocales();

// The formats of a listed locale, named as listed or with a codeset or
// modifier ("ru_RU.UTF-8", "de_DE@euro"; letter case and "-" for "_" do
// not matter); nullopt for any other name, "C" included.
std::optional<RegionalFormats> ListedRegionalFormats(std::string_view locale);

// The formats for a locale name such as "es_ES.UTF-8", "en_US", "de_DE@euro".
// A country we do not list takes its language's main country ("es_MX" gives
// the Spanish of Spain); an empty name, "C", "C.UTF-8", "POSIX" or an
// unknown language give Spanish.
RegionalFormats RegionalFormatsFor(std::string_view locale);

}  // namespace platform
