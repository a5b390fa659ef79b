#pragma once

#include <array>
#include <string>
#include <string_view>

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

// The formats for a locale name such as "es_ES.UTF-8", "en_US", "de_DE@euro".
// A country we do not list takes its language's main country ("es_MX" gives
// the Spanish of Spain); an empty name, "C", "C.UTF-8", "POSIX" or an
// unknown language give Spanish.
RegionalFormats RegionalFormatsFor(std::string_view locale);

}  // namespace platform
