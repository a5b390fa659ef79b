// Throughput and peak memory of the report engine on a delivery note
// (delivery_note.fr3): a header block, a 6-column line table, a page header
// with the column titles, a page footer with "Página X de Y" and the totals,
// over thousands of rows held in memory, exported to PDF. Beside it, in the
// same run, the floor (floor.h) draws the same pages with cairo and pango
// directly: the engine should reach at least half its pages per second, and
// stay under 150 MB at 10,000 rows. report_whole_process compares the two
// as whole programs that read their data from a file.
//
// Each measurement runs in a child process, so that its peak resident size
// (ru_maxrss from wait4) is its own.
//
//   report_pdf_bench [ROWS...]     (default: 5000 10000)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "child_run.h"
#include "delivery_note_data.h"
#include "floor.h"
#include "report/export/exporter.h"
#include "report/testing/memory_dataset.h"
#include "report/paint/pango_text_measurer.h"
#include "report/report.h"

namespace {

using report_bench::ChildResult;
using report_bench::InChild;
using report_bench::Measurement;

std::string ReadTemplate() { return report_bench::ReadWholeFile(DELIVERY_NOTE_TEMPLATE); }

// Days since 1899-12-30, the engine's date serial.
report::DateTime DateOf(const report_bench::DeliveryHeader& h) {
  using namespace std::chrono;
  const sys_days date = year{h.year} / month{static_cast<unsigned>(h.month)} / day{static_cast<unsigned>(h.day)};
  return report::DateTime{static_cast<double>((date - sys_days{year{1899} / December / 30}).count())};
}

Measurement RunEngine(int rows, const std::string& file) {
  const report_bench::DeliveryNote note = report_bench::MakeDeliveryNote(rows);
  const report_bench::DeliveryHeader& h = note.header;
  report::MemoryDataSet header({"ALBARAN", "CLIENTE", "DIRECCION", "POBLACION", "NIF", "FECHA", "PEDIDO"},
                               {{h.number, h.customer, h.address, h.town, h.tax_id, DateOf(h), h.order}});
  report::MemoryDataSet detail;
  detail.SetFields({"CODIGO", "DESCRIPCION", "CANTIDAD", "PRECIO", "DTO", "IMPORTE"});
  for (const report_bench::DeliveryLine& l : note.lines) {
    detail.AddRow({l.code, l.description, l.quantity, l.price, l.discount, l.amount});
  }
  const std::string template_bytes = ReadTemplate();

  const auto start = std::chrono::steady_clock::now();
  report::Report report;
  report.LoadFromBytes(template_bytes);
  report.DataSets().Clear();
  report.DataSets().Add(&header, "Cabecera");
  report.DataSets().Add(&detail, "Lineas");
  report.SetTextMeasurer(std::make_shared<report::PangoTextMeasurer>());
  report.PrepareReport(true);
  report::PdfOptions options;
  options.file_name = file;
  report.Export(*report::MakePdfExporter(options));
  const auto end = std::chrono::steady_clock::now();
  return {report.PreparedPages(),
          std::chrono::duration<double>(end - start).count()};
}

Measurement RunFloor(int rows, const std::string& file) {
  const report_bench::DeliveryNote note = report_bench::MakeDeliveryNote(rows);
  const auto start = std::chrono::steady_clock::now();
  const int pages = report_bench::DrawDeliveryNote(note, file);
  const auto end = std::chrono::steady_clock::now();
  return {pages, std::chrono::duration<double>(end - start).count()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> row_counts;
  for (int i = 1; i < argc; ++i) row_counts.push_back(std::atoi(argv[i]));
  if (row_counts.empty()) row_counts = {5000, 10000};
  const std::string dir = "/tmp";
  bool targets_met = true;
  // pages/s is over wall time; the CPU column (the whole child, data set-up
  // included) shows whether other work on the machine slowed a run down.
  std::printf("%8s  %-7s %6s %9s %9s %9s %9s\n", "rows", "program", "pages", "seconds", "CPU s", "pages/s", "peak MB");
  for (int rows : row_counts) {
    const std::string suffix = std::to_string(rows) + "_" + std::to_string(getpid()) + ".pdf";
    const ChildResult engine = InChild([&] { return RunEngine(rows, dir + "/bench_engine_" + suffix); });
    const ChildResult floor = InChild([&] { return RunFloor(rows, dir + "/bench_floor_" + suffix); });
    std::remove((dir + "/bench_engine_" + suffix).c_str());
    std::remove((dir + "/bench_floor_" + suffix).c_str());
    if (!engine.ok || !floor.ok) {
      std::printf("%8d  a run failed\n", rows);
      return 1;
    }
    const double engine_rate = engine.measurement.pages / engine.measurement.seconds;
    const double floor_rate = floor.measurement.pages / floor.measurement.seconds;
    for (const auto& [name, r, rate] : {std::tuple{"engine", engine, engine_rate}, std::tuple{"floor", floor, floor_rate}}) {
      std::printf("%8d  %-7s %6d %9.3f %9.3f %9.1f %9.1f\n", rows, name, r.measurement.pages, r.measurement.seconds,
                  r.cpu_seconds, rate, r.peak_mb);
    }
    const double ratio = engine_rate / floor_rate;
    std::printf("%8d  engine/floor = %.2f (target >= 0.50)\n", rows, ratio);
    if (ratio < 0.5) targets_met = false;
    if (rows >= 10000) {
      std::printf("%8d  engine peak %.1f MB (target < 150 MB)\n", rows, engine.peak_mb);
      if (engine.peak_mb >= 150) targets_met = false;
    }
  }
  std::printf("targets %s\n", targets_met ? "met" : "NOT met");
  return targets_met ? 0 : 1;
}
