/*
 * Turns pelprint-render's command-line arguments into RenderOptions. Helpers check a --now moment,
 * a whole number, a row count and the output file's extension. Each bad value throws UsageError
 * with a Spanish message that quotes what was given. After the loop, checks that involve several
 * options at once are made, such as --dpi needing a raster output. --data and --rows also may not
 * be combined with --database.
 */
#include "render_options.h"

#include <cstdio>
#include <exception>

#include "platform/text_case.h"
#include "render_data.h"
#include "report/export/exporter.h"

namespace render {
namespace {

// "2024-01-31T10:20:30" (or with a blank for the "T").
std::optional<std::tm> ParseMoment(const std::string& text) {
  std::tm moment{};
  char separator = 0;
  int used = 0;
  // %n is not counted in sscanf's result, so 7 means every field matched. Requiring used to equal
  // the text's size rejects anything trailing after the seconds.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &moment.tm_year, &moment.tm_mon, &moment.tm_mday,
                  &separator, &moment.tm_hour, &moment.tm_min, &moment.tm_sec, &used) != 7 ||
      static_cast<size_t>(used) != text.size() || (separator != 'T' && separator != ' ') || moment.tm_mon < 1 ||
      moment.tm_mon > 12 || moment.tm_mday < 1 || moment.tm_mday > 31 || moment.tm_hour > 23 || moment.tm_min > 59 ||
      moment.tm_sec > 59) {
    return std::nullopt;
  }
  // std::tm counts years from 1900 and months from 0, so "2024-01-31T10:20:30" yields tm_year 124
  // and tm_mon 0.
  moment.tm_year -= 1900;
  moment.tm_mon -= 1;
  return moment;
}

// A whole decimal number and nothing else, or nothing.
std::optional<long long> WholeNumber(const std::string& text) {
  // At most 18 characters keeps std::stoll within range: 18 nines is below the long long limit. A
  // lone "-" fails the size check inside the loop, and a minus sign is allowed only first.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && text[i] == '-' && text.size() > 1)) return std::nullopt;
  }
  return std::stoll(text);
}

// argument is the whole --rows text, quoted in the message even when text is only the part after
// '='. The upper bound keeps the result within int.
int RowCount(const std::string& text, const std::string& argument) {
  const std::optional<long long> rows = WholeNumber(text);
  if (!rows || *rows < 0) throw UsageError("--rows espera N o CONJUNTO=N, con N un número de filas: \"" + argument + "\"");
  if (*rows > kMaxSyntheticRows) {
    throw UsageError("--rows admite como mucho " + std::to_string(kMaxSyntheticRows) + " filas");
  }
  return static_cast<int>(*rows);
}

// A dot before the last slash belongs to a folder, so "out.d/file" has no extension. The extension
// is compared in lower case, so ".PDF" is accepted.
OutputKind KindOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  const std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                    ? std::string()
                                    : platform::AsciiLower(file.substr(dot + 1));
  if (extension == "pdf") return OutputKind::kPdf;
  if (extension == "jpg" || extension == "jpeg") return OutputKind::kJpeg;
  if (extension == "png") return OutputKind::kPng;
  if (extension == "prn") return OutputKind::kDotMatrix;
  throw UsageError("la salida \"" + file +
                   "\" no tiene una extensión conocida: se admiten .pdf, .jpg, .jpeg, .png y .prn");
}

}  // namespace

// Names are joined with ", " for the usage text and the --locale error.
std::string LocaleList() {
  std::string list;
  for (std::string_view name : platform::ListedLocales()) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string Usage() {
  return "uso: pelprint-render PLANTILLA [-o SALIDA.pdf|.jpg|.png|.prn] [--print COLA] [--dpi PPP]\n"
         "                      [--data DATOS.json] [--rows N] [--rows CONJUNTO=N] [--now AAAA-MM-DDTHH:MM:SS]\n"
         "                      [--locale LOCALE] [--codepage CP850] [--templates DIR]\n"
         "                      [--database INI -tipodoc TIPO -empresa N ... (los parámetros de pelprint)]\n"
         "  LOCALE: " + LocaleList() + "\n";
}

RenderOptions ParseRenderArguments(const std::vector<std::string>& arguments) {
  RenderOptions options;
  bool rows_given = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // value() advances i, so an option's value is never read again as an argument. An option given
    // last, with nothing after it, throws instead.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError("falta el valor de " + arg);
      return arguments[++i];
    };
    if (arg == "-o" || arg == "--output") {
      options.output_file = value();
      options.output_kind = KindOf(options.output_file);
    } else if (arg == "--data") {
      options.data_file = value();
    } else if (arg == "--rows") {
      // "--rows 5" sets the count for every dataset, and "--rows Lineas=5" sets one dataset's
      // count. Names are not checked here: SyntheticData checks them against the template.
      const std::string& rows = value();
      rows_given = true;
      const size_t equals = rows.find('=');
      if (equals == std::string::npos) {
        options.rows = RowCount(rows, rows);
      } else if (equals == 0) {
        throw UsageError("--rows espera N o CONJUNTO=N, con N un número de filas: \"" + rows + "\"");
      } else {
        options.dataset_rows[rows.substr(0, equals)] = RowCount(rows.substr(equals + 1), rows);
      }
    } else if (arg == "--now") {
      const std::string& moment = value();
      options.now = ParseMoment(moment);
      if (!options.now) throw UsageError("--now espera AAAA-MM-DDTHH:MM:SS: \"" + moment + "\"");
    } else if (arg == "--print") {
      options.print_queue = value();
    } else if (arg == "--locale") {
      const std::string& locale = value();
      options.regional = platform::ListedRegionalFormats(locale);
      if (!options.regional) {
        throw UsageError("configuración regional desconocida \"" + locale + "\"; se conocen: " + LocaleList());
      }
    } else if (arg == "--templates") {
      options.templates_folder = value();
    } else if (arg == "--codepage") {
      options.code_page = value();
    } else if (arg == "--dpi") {
      const std::string& dpi = value();
      const std::optional<long long> number = WholeNumber(dpi);
      if (!number || *number < report::kMinRasterDpi || *number > report::kMaxRasterDpi) {
        throw UsageError("--dpi espera un número de " + std::to_string(report::kMinRasterDpi) + " a " +
                         std::to_string(report::kMaxRasterDpi) + ": \"" + dpi + "\"");
      }
      options.dpi = static_cast<int>(*number);
    } else if (arg == "--database") {
      options.database_ini = value();
      // Everything after the INI file is handed on unread. The break stops pelprint's own
      // parameters from being taken as options here.
      options.run_parameters.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    } else if (!arg.empty() && arg[0] != '-' && options.template_file.empty()) {
      options.template_file = arg;
    } else if (!arg.empty() && arg[0] != '-') {
      throw UsageError("sobra el argumento \"" + arg + "\"");
    } else {
      throw UsageError("opción desconocida \"" + arg + "\"");
    }
  }
  if (options.template_file.empty()) throw UsageError("falta la plantilla");
  // Either a file or a print queue must receive the pages.
  if (options.output_file.empty() && !options.print_queue) throw UsageError("falta la salida: -o SALIDA o --print COLA");
  if (options.dpi && options.output_kind != OutputKind::kJpeg && options.output_kind != OutputKind::kPng) {
    throw UsageError("--dpi solo vale para una salida .jpg, .jpeg o .png");
  }
  // rows_given is needed because options.rows alone cannot show whether --rows was given.
  if (!options.database_ini.empty() && (!options.data_file.empty() || rows_given)) {
    throw UsageError("--data y --rows no valen con --database: los datos son los del documento");
  }
  if (!options.database_ini.empty() && options.run_parameters.empty()) {
    throw UsageError("--database espera, tras el archivo INI, los parámetros de pelprint (-tipodoc ...)");
  }
  return options;
}

}  // namespace render
