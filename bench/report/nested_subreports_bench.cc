// Time and peak memory per page of a report of nested subreports
// (nested_subreports.fr3): a master band of receipts, each with a detail
// band of notices, a subreport of its charges that holds a subreport of
// meter readings in every charge row, and a subreport of its payments; a
// page footer with "Página X de Y", so the report takes two passes. The
// rows are held in memory and linked master to detail as the program's
// detail queries are. Run at about 150 and 840 pages: the time per page of
// the larger run must stay within 20 % of the smaller one's, and each run
// under 60 MB of peak memory.
//
//   report_nested_subreports_bench [RECEIPTS...]   (default: 940 5300)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_run.h"
#include "report/export/exporter.h"
#include "report/paint/pango_text_measurer.h"
#include "report/report.h"
#include "report/testing/memory_dataset.h"

namespace {

using report::Value;
using report_bench::ChildResult;
using report_bench::InChild;
using report_bench::Measurement;

std::string ReadTemplate() { return report_bench::ReadWholeFile(NESTED_SUBREPORTS_TEMPLATE); }

Value Text(const std::string& s) { return Value(s); }
Value Integer(int64_t i) { return Value(i); }

Measurement Run(int receipts, const std::string& file) {
  report::MemoryDataSet receipt({"NUMERO", "TITULAR", "TOTAL"}, {});
  report::MemoryDataSet notices({"NUMERO", "TEXTO"}, {});
  report::MemoryDataSet charges({"NUMERO", "CONCEPTO", "IMPORTE"}, {});
  report::MemoryDataSet readings({"FECHA", "VALOR"}, {{Text("01/01/2024"), Integer(100)}, {Text("02/01/2024"), Integer(101)}});
  report::MemoryDataSet payments({"NUMERO", "FECHA", "IMPORTE"}, {});
  for (int i = 1; i <= receipts; ++i) {
    receipt.AddRow({Integer(i), Text("Titular " + std::to_string(i) + ", calle Mayor " + std::to_string(i % 90) + ", Valencia"),
                    Value(i * 1.25)});
    notices.AddRow({Integer(i), Text("Aviso del recibo " + std::to_string(i))});
    for (int k = 0; k < 3; ++k) charges.AddRow({Integer(i), Text("Concepto " + std::to_string(k)), Value(k * 2.5)});
    payments.AddRow({Integer(i), Text("01/02/2024"), Value(i * 1.25)});
  }
  for (report::MemoryDataSet* detail : {&notices, &charges, &payments}) detail->SetMaster(&receipt, {{"NUMERO", "NUMERO"}});
  const std::string template_bytes = ReadTemplate();

  const auto start = std::chrono::steady_clock::now();
  report::Report report;
  report.LoadFromBytes(template_bytes);
  report.DataSets().Clear();
  report.DataSets().Add(&receipt, "Recibos");
  report.DataSets().Add(&notices, "Avisos");
  report.DataSets().Add(&charges, "Conceptos");
  report.DataSets().Add(&readings, "Lecturas");
  report.DataSets().Add(&payments, "Pagos");
  report.SetTextMeasurer(std::make_shared<report::PangoTextMeasurer>());
  report.PrepareReport(true);
  report::PdfOptions options;
  options.file_name = file;
  report.Export(*report::MakePdfExporter(options));
  const auto end = std::chrono::steady_clock::now();
  return {report.PreparedPages(), std::chrono::duration<double>(end - start).count()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> receipt_counts;
  for (int i = 1; i < argc; ++i) receipt_counts.push_back(std::atoi(argv[i]));
  if (receipt_counts.empty()) receipt_counts = {940, 5300};
  std::printf("%8s %6s %9s %9s %11s %9s\n", "receipts", "pages", "seconds", "CPU s", "ms/page", "peak MB");
  bool targets_met = true;
  double first_per_page = 0;
  for (int receipts : receipt_counts) {
    const std::string file = "/tmp/bench_nested_" + std::to_string(receipts) + "_" + std::to_string(getpid()) + ".pdf";
    const ChildResult r = InChild([&] { return Run(receipts, file); });
    std::remove(file.c_str());
    if (!r.ok) {
      std::printf("%8d  the run failed\n", receipts);
      return 1;
    }
    const double per_page = 1000 * r.measurement.seconds / r.measurement.pages;
    std::printf("%8d %6d %9.3f %9.3f %11.2f %9.1f\n", receipts, r.measurement.pages, r.measurement.seconds, r.cpu_seconds,
                per_page, r.peak_mb);
    if (r.peak_mb >= 60) targets_met = false;
    if (first_per_page == 0) {
      first_per_page = per_page;
    } else {
      const double ratio = per_page / first_per_page;
      std::printf("%8d  time per page / first run's = %.2f (target <= 1.20)\n", receipts, ratio);
      if (ratio > 1.2) targets_met = false;
    }
  }
  std::printf("targets %s (peak memory < 60 MB each)\n", targets_met ? "met" : "NOT met");
  return targets_met ? 0 : 1;
}
