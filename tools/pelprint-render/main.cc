// pelprint-render: renders a report template to PDF or JPEG, for the people
// who design and check templates.
//
//   pelprint-render TEMPLATE -o OUTPUT.pdf|OUTPUT.jpg [--data DATA.json] [--rows N]
//                   [--now YYYY-MM-DDTHH:MM:SS]
//
// Without --data every dataset and field the template names gets N made-up
// rows (3 by default), and variables nobody set print their names. Fonts that fontconfig replaces are listed on standard
// error. --now fixes the clock (Date, Time, Now and the PDF's creation date),
// so that two renders of the same input give the same bytes. Exit code 0 on success, 1 when the template, the data or the export
// fails, 2 for a wrong command line.

#include <cctype>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/regional.h"
#include "render_data.h"
#include "report/expr/expr_value.h"
#include "report/export/exporter.h"
#include "report/paint/pango_text_measurer.h"
#include "report/report.h"

namespace {

constexpr const char* kUsage =
    "uso: pelprint-render PLANTILLA -o SALIDA.pdf|SALIDA.jpg [--data DATOS.json] [--rows N]\n"
    "                      [--now AAAA-MM-DDTHH:MM:SS]\n";

struct Arguments {
  std::string template_file, output_file, data_file;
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
      } catch (const std::exception&) {
        return false;
      }
    } else if (arg == "--now" && has_value) {
      args.now = ParseMoment(argv[++i]);
      if (!args.now) return false;
    } else if (!arg.empty() && arg[0] != '-' && args.template_file.empty()) {
      args.template_file = arg;
    } else {
      return false;
    }
  }
  return !args.template_file.empty() && !args.output_file.empty();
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

bool IsJpegName(const std::string& file) {
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = file.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "jpg" || extension == "jpeg";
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
  for (int stand_ins = 0;; ++stand_ins) {
    try {
      report.PrepareReport(true);
      return;
    } catch (const report::ExpressionError& e) {
      if (!synthetic || stand_ins >= 200 || e.unknown_variable().empty()) throw;
      const std::string name = e.unknown_variable();
      std::string literal = "'";
      for (char c : name) literal += c == '\'' ? std::string("''") : std::string(1, c);
      report.Model().variables.push_back(report::Variable{name, literal + "'", false});
      std::cerr << "pelprint-render: la variable \"" << name << "\" no tiene valor: se imprime su nombre\n";
    }
  }
}

int Render(const Arguments& args) {
  report::Report report;
  report.LoadFromBytes(ReadFile(args.template_file));

  std::vector<render::NamedDataSet> data = args.data_file.empty()
                                               ? render::SyntheticData(report.Model(), args.rows)
                                               : render::ReadJsonData(ReadFile(args.data_file));
  report.DataSets().Clear();
  for (const render::NamedDataSet& d : data) report.DataSets().Add(d.dataset.get(), d.name);

  auto measurer = std::make_shared<report::PangoTextMeasurer>();
  report.SetTextMeasurer(measurer);
  report.SetRegionalFormats(platform::CurrentRegionalFormats());
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
  if (args.now) {
    const std::tm& m = *args.now;
    report.SetClock(report::EncodeDateTime(m.tm_year + 1900, m.tm_mon + 1, m.tm_mday, m.tm_hour, m.tm_min, m.tm_sec));
    std::tm utc = m;
    const auto fixed = std::chrono::system_clock::from_time_t(timegm(&utc));
    clock = [fixed] { return fixed; };
  }
  PrepareWithStandIns(report, args.data_file.empty());

  if (IsJpegName(args.output_file)) {
    report::JpegOptions options;
    options.file_name = args.output_file;
    options.text = measurer->text();
    report.Export(*report::MakeJpegExporter(options));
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
  std::cerr << "pelprint-render: " << args.output_file << ": " << pages << (pages == 1 ? " página" : " páginas")
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    return Render(args);
  } catch (const std::exception& e) {
    std::cerr << "pelprint-render: " << e.what() << "\n";
    return 1;
  }
}
