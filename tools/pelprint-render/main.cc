// pelprint-render: renders a report template to PDF, JPEG or PNG pages or
// dot-matrix printer bytes, or prints it through CUPS, for the people who
// design and check templates.
//
//   pelprint-render TEMPLATE [-o OUTPUT.pdf|.jpg|.png|.prn] [--print QUEUE] [--dpi N]
//                   [--data DATA.json] [--rows N] [--rows DATASET=N]
//                   [--now YYYY-MM-DDTHH:MM:SS] [--locale LOCALE] [--codepage CP850]
//                   [--templates DIR] [--database INI PELPRINT_PARAMETERS...]
//
// Without --data every dataset and field the template names gets N made-up
// rows (3 by default, 100000 at most; DATASET=N for one dataset), and
// variables nobody set get a stand-in of the kind the template uses them as
// (their name, a number or a date). With --database INI the rows are a real
// document's: the connection of that INI file, and the document pelprint's
// run parameters after it name, its datasets built as pelprint builds them.
// Fonts that fontconfig replaces are listed on standard error. A ".prn"
// output holds the printer bytes of a dot-matrix report in the code page
// --codepage names (Windows-1252 unless given); JPEG and PNG pages are
// --dpi dots per inch (96 unless given); --print QUEUE sends the report to a
// CUPS queue ("Por defecto": the default destination). --locale sets the
// regional formats of numbers, money, dates and month names (the
// environment's unless given, Spanish with --database): one of the locales
// the usage lists. --now fixes the clock (Date, Time, Now and the PDF's
// creation date), so that two renders of the same input give the same
// bytes. A template that inherits from a parent template finds it beside
// itself or in the folder --templates names. Exit code 0 on success, 1 when
// the template, the data or the export fails, 2 for a wrong command line.

#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "platform/regional.h"
#include "document_preview.h"
#include "render_data.h"
#include "render_options.h"
#include "stand_ins.h"
#include "report/expr/expr_value.h"
#include "report/export/dot_matrix_exporter.h"
#include "report/export/exporter.h"
#include "report/paint/pango_text_measurer.h"
#include "report/report.h"

namespace {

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

// The clock of the layout and of the PDF's creation date: --now, or the
// system's.
struct Clock {
  std::optional<report::DateTime> layout;
  std::function<std::chrono::system_clock::time_point()> pdf = [] { return std::chrono::system_clock::now(); };
};

Clock ClockOf(const render::RenderOptions& args) {
  Clock clock;
  if (args.now) {
    const std::tm& m = *args.now;
    clock.layout = report::EncodeDateTime(m.tm_year + 1900, m.tm_mon + 1, m.tm_mday, m.tm_hour, m.tm_min, m.tm_sec);
    std::tm utc = m;
    const auto fixed = std::chrono::system_clock::from_time_t(timegm(&utc));
    clock.pdf = [fixed] { return fixed; };
  }
  return clock;
}

// Prints and writes the prepared report as the options ask.
void Output(report::Report& report, const render::RenderOptions& args, report::PangoTextMeasurer& measurer,
            const Clock& clock) {
  if (args.print_queue) {
    report.PrintSettings().printer = *args.print_queue;
    report::PrintSetup setup;
    setup.pdf.Creator = "pelprint-render";
    setup.code_page = args.code_page;
    const int job = report.Print(setup);
    std::cerr << "pelprint-render: trabajo " << job << " enviado a " << *args.print_queue << "\n";
  }
  switch (args.output_kind) {
    case render::OutputKind::kNone:
      break;
    case render::OutputKind::kJpeg:
    case render::OutputKind::kPng: {
      report::JpegOptions options;
      options.file_name = args.output_file;
      options.text = measurer.text();
      if (args.dpi) options.dpi = *args.dpi;
      report.Export(*(args.output_kind == render::OutputKind::kPng ? report::MakePngExporter(options)
                                                                   : report::MakeJpegExporter(options)));
      break;
    }
    case render::OutputKind::kDotMatrix: {
      report::DotMatrixOptions options;
      options.file_name = args.output_file;
      options.code_page = args.code_page;
      report.Export(*report::MakeDotMatrixExporter(options));
      break;
    }
    case render::OutputKind::kPdf: {
      report::PdfOptions options;
      options.file_name = args.output_file;
      options.creator = "pelprint-render";
      options.clock = clock.pdf;
      options.text = measurer.text();
      report.Export(*report::MakePdfExporter(options));
      break;
    }
  }
  ReportSubstitutions(report.Model(), measurer.fonts());
  const int pages = report.PreparedPages();
  std::cerr << "pelprint-render: " << (args.output_file.empty() ? *args.print_queue : args.output_file) << ": "
            << pages << (pages == 1 ? " página" : " páginas") << "\n";
}

report::ParentTemplates ParentsOf(const render::RenderOptions& args) {
  std::vector<std::filesystem::path> folders{std::filesystem::absolute(args.template_file).parent_path()};
  if (!args.templates_folder.empty()) folders.emplace_back(args.templates_folder);
  return report::ParentTemplatesIn(std::move(folders));
}

int Render(const render::RenderOptions& args) {
  report::Report report;
  report.LoadFromBytes(ReadFile(args.template_file), ParentsOf(args));

  std::vector<render::NamedDataSet> data = args.data_file.empty()
                                               ? render::SyntheticData(report.Model(), args.rows, args.dataset_rows)
                                               : render::ReadJsonData(ReadFile(args.data_file));
  report.DataSets().Clear();
  for (const render::NamedDataSet& d : data) report.DataSets().Add(d.dataset.get(), d.name);
  // The template's own queries print the same rows by their names (with
  // --database, the program's output routines run their statements).
  report.SetQuerySource(render::DataQuerySource(data));

  auto measurer = std::make_shared<report::PangoTextMeasurer>();
  report.SetTextMeasurer(measurer);
  report.SetRegionalFormats(args.regional ? *args.regional : platform::RegionalFormatsFromEnvironment());
  const Clock clock = ClockOf(args);
  if (clock.layout) report.SetClock(*clock.layout);
  PrepareWithStandIns(report, args.data_file.empty());
  Output(report, args, *measurer, clock);
  return 0;
}

// --database: the document's own datasets, built by pelprint's print job.
int RenderDocument(const render::RenderOptions& args) {
  const std::string bytes = ReadFile(args.template_file);
  render::DocumentPreview preview(args.database_ini, args.run_parameters);
  auto measurer = std::make_shared<report::PangoTextMeasurer>();
  const Clock clock = ClockOf(args);
  bool delivered = false;
  preview.Run(
      bytes, ParentsOf(args),
      [&](report::Report& report) {
        report.SetTextMeasurer(measurer);
        if (args.regional) report.SetRegionalFormats(*args.regional);
        if (clock.layout) report.SetClock(*clock.layout);
      },
      [&](report::Report& report) {
        Output(report, args, *measurer, clock);
        delivered = true;
      });
  if (!delivered) {
    throw std::runtime_error("El documento no se ha preparado: pelprint no tiene salida para su tipo");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  render::RenderOptions args;
  try {
    args = render::ParseRenderArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const render::UsageError& e) {
    std::cerr << "pelprint-render: " << e.what() << "\n" << render::Usage();
    return 2;
  }
  try {
    return args.database_ini.empty() ? Render(args) : RenderDocument(args);
  } catch (const std::exception& e) {
    std::cerr << "pelprint-render: " << e.what() << "\n";
    return 1;
  }
}
