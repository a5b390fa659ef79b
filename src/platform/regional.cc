/*
 * Builds each regional format set from a hand-written table, with no installed locale involved.
 * Most tables start from another one and change only the fields that differ: Catalan and
 * Continental start from Spanish, Continental feeds French, German, Italian, Portuguese and
 * Russian, and Brazilian starts from Portuguese. A locale name is first reduced to a lower-case
 * "language_country" key. That key is looked up in kLocales, then matched by language alone, and
 * Spanish is the last resort. The environment reader resolves a numeric locale and a time locale
 * separately and joins them.
 */
#include "platform/regional.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text_case.h"

namespace platform {
namespace {

// The base table of the file. Its currency codes match the struct's defaults.
RegionalFormats Spanish() {
  RegionalFormats f;
  f.decimal_separator = ",";
  f.thousand_separator = ".";
  f.date_separator = "/";
  f.time_separator = ":";
  f.short_date_format = "dd/mm/yyyy";
  f.long_date_format = "dddd, d' de 'mmmm' de 'yyyy";
  f.short_time_format = "hh:nn";
  f.long_time_format = "hh:nn:ss";
  f.short_month_names = {"ene", "feb", "mar", "abr", "may", "jun",
                         "jul", "ago", "sep", "oct", "nov", "dic"};
  f.long_month_names = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
  f.short_day_names = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
  f.long_day_names = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
  f.time_am = "a. m.";
  f.time_pm = "p. m.";
  f.currency_string = "€";
  f.currency_format = 3;
  f.negative_currency_format = 8;
  f.currency_decimals = 2;
  return f;
}

// Only the names change; the separators, masks, "a. m."/"p. m." and euro settings stay Spanish.
RegionalFormats Catalan() {
  RegionalFormats f = Spanish();
  f.short_month_names = {"gen", "febr", "març", "abr", "maig", "juny",
                         "jul", "ag",   "set",  "oct", "nov",  "des"};
  f.long_month_names = {"gener",  "febrer", "març",     "abril",   "maig",     "juny",
                        "juliol", "agost",  "setembre", "octubre", "novembre", "desembre"};
  f.short_day_names = {"dg", "dl", "dt", "dc", "dj", "dv", "ds"};
  f.long_day_names = {"diumenge", "dilluns",   "dimarts", "dimecres",
                      "dijous",   "divendres", "dissabte"};
  return f;
}

RegionalFormats EnglishUs() {
  RegionalFormats f;
  f.decimal_separator = ".";
  f.thousand_separator = ",";
  f.date_separator = "/";
  f.time_separator = ":";
  f.short_date_format = "m/d/yyyy";
  f.long_date_format = "dddd, mmmm d, yyyy";
  f.short_time_format = "h:nn AMPM";
  f.long_time_format = "h:nn:ss AMPM";
  f.short_month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  f.long_month_names = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
  f.short_day_names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  f.long_day_names = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                      "Saturday"};
  f.time_am = "AM";
  f.time_pm = "PM";
  f.currency_string = "$";
  f.currency_format = 0;
  f.negative_currency_format = 0;
  f.currency_decimals = 2;
  return f;
}

// Keeps the US separators, names and currency_format 0, and changes the masks, the am/pm letters,
// the pound sign and the negative code.
RegionalFormats EnglishGb() {
  RegionalFormats f = EnglishUs();
  f.short_date_format = "dd/mm/yyyy";
  f.long_date_format = "dd mmmm yyyy";
  f.short_time_format = "hh:nn";
  f.long_time_format = "hh:nn:ss";
  f.time_am = "am";
  f.time_pm = "pm";
  f.currency_string = "£";
  f.negative_currency_format = 1;
  return f;
}

// Continental formats with the euro after the amount; only the names and the
// long date differ between these languages.
RegionalFormats Continental(std::string thousand_separator) {
  // Starting from Spanish means the "dd/mm/yyyy" and "hh:nn" masks, the euro and currency codes 3
  // and 8 are kept unless a caller changes them. The am/pm strings are blanked.
  RegionalFormats f = Spanish();
  f.thousand_separator = std::move(thousand_separator);
  f.time_am = "";
  f.time_pm = "";
  return f;
}

RegionalFormats French() {
  RegionalFormats f = Continental("\u00A0");
  f.long_date_format = "dddd d mmmm yyyy";
  f.short_month_names = {"janv.", "févr.", "mars", "avr.", "mai",  "juin",
                         "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
  f.long_month_names = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                        "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  f.short_day_names = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  f.long_day_names = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
  return f;
}

RegionalFormats German() {
  RegionalFormats f = Continental(".");
  // German dates use "." as the separator, unlike the Spanish base.
  f.date_separator = ".";
  f.short_date_format = "dd.mm.yyyy";
  f.long_date_format = "dddd, d. mmmm yyyy";
  f.short_month_names = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                         "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  f.long_month_names = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  f.short_day_names = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  f.long_day_names = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                      "Donnerstag", "Freitag", "Samstag"};
  return f;
}

RegionalFormats Italian() {
  RegionalFormats f = Continental(".");
  f.long_date_format = "dddd d mmmm yyyy";
  f.short_month_names = {"gen", "feb", "mar", "apr", "mag", "giu",
                         "lug", "ago", "set", "ott", "nov", "dic"};
  f.long_month_names = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                        "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
  f.short_day_names = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
  f.long_day_names = {"domenica", "lunedì",  "martedì", "mercoledì",
                      "giovedì",  "venerdì", "sabato"};
  return f;
}

RegionalFormats Portuguese() {
  RegionalFormats f = Continental("\u00A0");
  f.short_month_names = {"jan", "fev", "mar", "abr", "mai", "jun",
                         "jul", "ago", "set", "out", "nov", "dez"};
  f.long_month_names = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  f.short_day_names = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  f.long_day_names = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                      "quinta-feira", "sexta-feira",   "sábado"};
  return f;
}

RegionalFormats Brazilian() {
  // Brazil keeps the Portuguese names but uses "." for thousands instead of the no-break space,
  // and has its own currency sign and codes.
  RegionalFormats f = Portuguese();
  f.thousand_separator = ".";
  f.currency_string = "R$";
  f.currency_format = 2;
  f.negative_currency_format = 9;
  return f;
}

RegionalFormats Russian() {
  RegionalFormats f = Continental("\u00A0");
  f.date_separator = ".";
  f.short_date_format = "dd.mm.yyyy";
  f.long_date_format = "d mmmm yyyy 'г.'";
  f.short_time_format = "h:nn";
  f.long_time_format = "h:nn:ss";
  f.short_month_names = {"янв", "фев", "мар", "апр", "май", "июн",
                         "июл", "авг", "сен", "окт", "ноя", "дек"};
  f.long_month_names = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
  // The only table that fills genitive_month_names; in every other table they stay empty strings.
  f.genitive_month_names = {"января", "февраля", "марта",     "апреля",  "мая",    "июня",
                            "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  f.short_day_names = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  f.long_day_names = {"воскресенье", "понедельник", "вторник", "среда",
                      "четверг",     "пятница",     "суббота"};
  f.currency_string = "₽";
  return f;
}

// The locales with a table of their own. A name of another country takes the
// first row of its language.
struct LocaleRow {
  // A factory, not a value, so each lookup builds a fresh copy that the caller may change.
  std::string_view name;
  RegionalFormats (*formats)();
};
// Row order matters: the language fallback takes the first row of a language. So "en_AU" gives
// en_US, "pt_AO" gives pt_PT and "es_MX" gives es_ES.
constexpr LocaleRow kLocales[] = {
    {"es_ES", Spanish}, {"ca_ES", Catalan},    {"en_US", EnglishUs},  {"en_GB", EnglishGb},
    {"fr_FR", French},  {"de_DE", German},     {"it_IT", Italian},    {"pt_PT", Portuguese},
    {"pt_BR", Brazilian}, {"ru_RU", Russian},
};

// "language_COUNTRY.codeset@modifier" as "language_country": the codeset and
// modifier say nothing about the formats.
std::string LocaleKey(std::string_view locale) {
  // For example, "de_DE@euro" cuts to "de_DE" and becomes "de_de", and "RU-ru" becomes "ru_ru". A
  // name with no "." or "@" is kept whole.
  std::string key = AsciiLower(locale.substr(0, locale.find_first_of(".@")));
  std::replace(key.begin(), key.end(), '-', '_');
  return key;
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* FirstSet(const char* a, const char* b) {
  if (const char* value = Environment(a)) return value;
  if (const char* value = Environment(b)) return value;
  // LANG is the last fallback; nullptr when all three are unset or empty.
  return Environment("LANG");
}

}  // namespace

RegionalFormats RegionalFormatsFromEnvironment() {
  const char* numeric_locale = FirstSet("LC_ALL", "LC_NUMERIC");
  const char* time_locale = FirstSet("LC_ALL", "LC_TIME");
  // A missing variable becomes "", which gives Spanish.
  RegionalFormats numbers = RegionalFormatsFor(numeric_locale ? numeric_locale : "");
  RegionalFormats result = RegionalFormatsFor(time_locale ? time_locale : "");
  // Only these six fields come from the numeric locale; the date and time separators follow the
  // time locale. For example, LC_NUMERIC=en_US with LC_TIME=de_DE gives "." decimals and "$" with
  // "dd.mm.yyyy" dates.
  result.decimal_separator = numbers.decimal_separator;
  result.thousand_separator = numbers.thousand_separator;
  result.currency_string = numbers.currency_string;
  result.currency_format = numbers.currency_format;
  result.negative_currency_format = numbers.negative_currency_format;
  result.currency_decimals = numbers.currency_decimals;
  return result;
}

std::vector<std::string_view> ListedLocales() {
  std::vector<std::string_view> names;
  // The names are returned in table order.
  for (const LocaleRow& row : kLocales) names.push_back(row.name);
  return names;
}

std::optional<RegionalFormats> ListedRegionalFormats(std::string_view locale) {
  const std::string key = LocaleKey(locale);
  for (const LocaleRow& row : kLocales) {
    // Both sides are lower-cased. A bare language such as "ru", or an unlisted country such as
    // "es_MX", matches no row.
    if (AsciiLower(row.name) == key) return row.formats();
  }
  return std::nullopt;
}

RegionalFormats RegionalFormatsFor(std::string_view locale) {
  const std::string key = LocaleKey(locale);
  // Checked before the table because the language fallback alone would give Irish English the US
  // formats.
  if (key == "en_ie") return EnglishGb();
  if (std::optional<RegionalFormats> listed = ListedRegionalFormats(key)) return *std::move(listed);
  // The text before the first "_", or the whole key when there is none: "ru" finds ru_RU. The keys
  // "", "c" and "posix" match no row's language and fall through to Spanish.
  const std::string language = key.substr(0, key.find('_'));
  for (const LocaleRow& row : kLocales) {
    if (row.name.substr(0, row.name.find('_')) == language) return row.formats();
  }
  return Spanish();
}

}  // namespace platform
