// pelprint-render: renders a report template to PDF, JPEG or dot-matrix
// printer bytes, or prints it through CUPS, for the people who design and
// check templates.
//
//   pelprint-render TEMPLATE [-o OUTPUT.pdf|OUTPUT.jpg|OUTPUT.prn] [--print QUEUE]
//                   [--data DATA.json] [--rows N] [--now YYYY-MM-DDTHH:MM:SS]
//                   [--locale LOCALE] [--codepage CP850] [--templates DIR]
//
// Without --data every dataset and field the template names gets N made-up
// rows (3 by default, 100000 at most), and variables nobody set get a stand-in of the kind
// the template uses them as (their name, a number or a date). Fonts that
// fontconfig replaces are listed on standard error. A ".prn" output holds
// the printer bytes of a dot-matrix report in the code page --codepage
// names (Windows-1252 unless given); --print QUEUE sends the report to a
// CUPS queue ("Por defecto": the default destination). --locale sets the
// regional formats of numbers, money, dates and month names (the
// environment's unless given): one of the locales the usage lists, which
// have formats of their own; any other name is refused with the list. --now fixes the clock (Date, Time, Now and the PDF's creation date),
// so that two renders of the same input give the same bytes. A template that
// inherits from a parent template finds it beside itself or in the folder
// --templates names. Exit code 0 on success, 1 when the template, the data or the export
// fails, 2 for a wrong command line.

#include <cctype>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/regional.h"
#include "platform/text_case.h"
#include "render_data.h"
#include "stand_ins.h"
#include "report/expr/expr_value.h"
#include "report/export/dot_matrix_exporter.h"
#include "report/export/exporter.h"
#include "report/paint/pango_text_measurer.h"
#include "report/report.h"

namespace {

// "es_ES, ca_ES, ..., ru_RU"
std::string LocaleList() {
  std::string list;
  for (std::string_view name : platform::ListedLocales()) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string Usage() {
  return "uso: pelprint-render PLANTILLA [-o SALIDA.pdf|SALIDA.jpg|SALIDA.prn] [--print COLA]\n"
         "                      [--data DATOS.json] [--rows N] [--now AAAA-MM-DDTHH:MM:SS]\n"
         "                      [--locale LOCALE] [--codepage CP850] [--templates DIR]\n"
         "  LOCALE: " + LocaleList() + "\n";
}

struct Arguments {
  std::string template_file, output_file, data_file;
  std::string templates_folder;  // --templates: where parent templates are looked for
  std::optional<std::string> print_queue;
  std::optional<platform::RegionalFormats> regional;  // --locale
  std::string code_page = "WINDOWS-1252";
  int rows = 3;
  std::optional<std::tm> now;  // --now: the fixed clock
};

// "2024-01-31T10:20:30" (or with a blank for the "T").
std::optional<std::tm> ParseMoment(const std::string& text) {
  std::tm moment{};
  char separator = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &moment.tm_year, &moment.tm_mon, &moment.tm_mday,
                  &separator, &moment.tm_hour, &moment.tm_min, &moment.tm_sec, &used) != 7 ||
      static_cast<size_t>(used) != text.size() || (separator != 'T' && separator != ' ') || moment.tm_mon < 1 ||
      moment.tm_mon > 12 || moment.tm_mday < 1 || moment.tm_mday > 31 || moment.tm_hour > 23 || moment.tm_min > 59 ||
      moment.tm_sec > 59) {
    return std::nullopt;
  }
  moment.tm_year -= 1900;
  moment.tm_mon -= 1;
  return moment;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if ((arg == "-o" || arg == "--output") && has_value) {
      args.output_file = argv[++i];
    } else if (arg == "--data" && has_value) {
      args.data_file = argv[++i];
    } else if (arg == "--rows" && has_value) {
      try {
        size_t used = 0;
        const std::string value = argv[++i];
        args.rows = std::stoi(value, &used);
        if (used != value.size() || args.rows < 0) return false;
        if (args.rows > render::kMaxSyntheticRows) {
          std::cerr << "pelprint-render: --rows admite como mucho " << render::kMaxSyntheticRows << " filas\n";
          return false;
        }
      } catch (const std::exception&) {
        return false;
      }
    } else if (arg == "--now" && has_value) {
      args.now = ParseMoment(argv[++i]);
      if (!args.now) return false;
    } else if (arg == "--print" && has_value) {
      args.print_queue = argv[++i];
    } else if (arg == "--locale" && has_value) {
      const std::string locale = argv[++i];
      args.regional = platform::ListedRegionalFormats(locale);
      if (!args.regional) {
        std::cerr << "pelprint-render: configuración regional desconocida \"" << locale
                  << "\"; se conocen: " << LocaleList() << "\n";
        return false;
      }
    } else if (arg == "--templates" && has_value) {
      args.templates_folder = argv[++i];
    } else if (arg == "--codepage" && has_value) {
      args.code_page = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && args.template_file.empty()) {
      args.template_file = arg;
    } else {
      return false;
    }
  }
  return !args.template_file.empty() && (!args.output_file.empty() || args.print_queue);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("No se puede leer el archivo \"" + path + "\"");
  // Sized first where the file can tell its size: a data file of tens of
  // thousands of rows is then read once, not grown by doubling.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  std::string bytes;
  if (size >= 0) {
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), size);
    if (in.gcount() != size) throw std::runtime_error("No se puede leer el archivo \"" + path + "\"");
  } else {  // a pipe
    in.clear();
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) throw std::runtime_error("No se puede leer el archivo \"" + path + "\"");
  return bytes;
}

std::string Extension(const std::string& file) {
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) return {};
  return platform::AsciiLower(file.substr(dot + 1));
}

// Every font family the template names, resolved now so that the fonts of
// objects that never printed are reported too.
void ReportSubstitutions(const report::ReportModel& model, report::FontMapper& fonts) {
  const auto resolve = [&](const report::View& view) {
    fonts.Resolve(view.style.font.name);
    for (const report::Highlight& highlight : view.highlights) fonts.Resolve(highlight.font.name);
  };
  for (const report::Page& page : model.pages) {
    for (const report::Band& band : page.bands) {
      for (const report::View& view : band.views) resolve(view);
    }
    for (const report::View& view : page.views) resolve(view);
  }
  for (const report::FontChoice& choice : fonts.Substitutions()) {
    std::cerr << "pelprint-render: " << report::DescribeSubstitution(choice) << "\n";
  }
}

// Templates often print variables that the program which used them set at
// run time. With made-up rows such a variable prints its own name, and the
// designer is told; with real data it stays an error.
void PrepareWithStandIns(report::Report& report, bool synthetic) {
  std::string last;  // the stand-in added last, tried in another kind when it fails
  render::StandInKind last_kind = render::StandInKind::kText;
  int kinds_tried = 0;
  for (int stand_ins = 0;; ++stand_ins) {
    try {
      report.PrepareReport(true);
      report.PreparedPages();  // lays it out, so an unknown variable shows now
      return;
    } catch (const std::exception& e) {
      if (!synthetic || stand_ins >= 200 || !render::StandInMayMend(e)) throw;
      const std::string name = render::MissingVariable(e);
      if (name.empty()) {
        // A stand-in of the wrong kind fails where it is used: try the next.
        if (last.empty() || ++kinds_tried >= 3) throw;
        last_kind = render::NextStandInKind(last_kind);
        for (report::Variable& variable : report.Model().variables) {
          if (variable.name == last) variable.value = render::StandInExpression(last_kind, last);
        }
        continue;
      }
      last = name;
      last_kind = render::GuessStandInKind(report.Model(), name);
      kinds_tried = 0;
      report.Model().variables.push_back(report::Variable{name, render::StandInExpression(last_kind, name), false});
      std::cerr << "pelprint-render: la variable \"" << name << "\" no tiene valor: se imprime "
                << (last_kind == render::StandInKind::kText ? "su nombre" : "un valor de muestra") << "\n";
    }
  }
}

int Render(const Arguments& args) {
  report::Report report;
  std::vector<std::filesystem::path> folders{
      std::filesystem::absolute(args.template_file).parent_path()};
  if (!args.templates_folder.empty()) folders.emplace_back(args.templates_folder);
  report.LoadFromBytes(ReadFile(args.template_file), report::ParentTemplatesIn(std::move(folders)));

  std::vector<render::NamedDataSet> data = args.data_file.empty()
                                               ? render::SyntheticData(report.Model(), args.rows)
                                               : render::ReadJsonData(ReadFile(args.data_file));
  report.DataSets().Clear();
  for (const render::NamedDataSet& d : data) report.DataSets().Add(d.dataset.get(), d.name);
  // The template's own queries print the same rows by their names. With a
  // database, reportdata::TemplateQuerySource(connection, nullptr) runs
  // their statements instead.
  report.SetQuerySource(render::DataQuerySource(data));

  auto measurer = std::make_shared<report::PangoTextMeasurer>();
  report.SetTextMeasurer(measurer);
  report.SetRegionalFormats(args.regional ? *args.regional : platform::RegionalFormatsFromEnvironment());
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
  if (args.now) {
    const std::tm& m = *args.now;
    report.SetClock(report::EncodeDateTime(m.tm_year + 1900, m.tm_mon + 1, m.tm_mday, m.tm_hour, m.tm_min, m.tm_sec));
    std::tm utc = m;
    const auto fixed = std::chrono::system_clock::from_time_t(timegm(&utc));
    clock = [fixed] { return fixed; };
  }
  PrepareWithStandIns(report, args.data_file.empty());

  if (args.print_queue) {
    report.PrintSettings().printer = *args.print_queue;
    report::PrintSetup setup;
    setup.pdf.Creator = "pelprint-render";
    setup.code_page = args.code_page;
    const int job = report.Print(setup);
    std::cerr << "pelprint-render: trabajo " << job << " enviado a " << *args.print_queue << "\n";
  }
  const std::string extension = Extension(args.output_file);
  if (args.output_file.empty()) {
    // printed only
  } else if (extension == "jpg" || extension == "jpeg") {
    report::JpegOptions options;
    options.file_name = args.output_file;
    options.text = measurer->text();
    report.Export(*report::MakeJpegExporter(options));
  } else if (extension == "prn") {
    report::DotMatrixOptions options;
    options.file_name = args.output_file;
    options.code_page = args.code_page;
    report.Export(*report::MakeDotMatrixExporter(options));
  } else {
    report::PdfOptions options;
    options.file_name = args.output_file;
    options.creator = "pelprint-render";
    options.clock = clock;
    options.text = measurer->text();
    report.Export(*report::MakePdfExporter(options));
  }
  ReportSubstitutions(report.Model(), measurer->fonts());
  const int pages = report.PreparedPages();
  std::cerr << "pelprint-render: " << (args.output_file.empty() ? *args.print_queue : args.output_file) << ": " << pages << (pages == 1 ? " página" : " páginas")
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::cerr << Usage();
    return 2;
  }
  try {
    return Render(args);
  } catch (const std::exception& e) {
    std::cerr << "pelprint-render: " << e.what() << "\n";
    return 1;
  }
}
