/*
 * Holds a loaded template, the datasets it reads, and the list of prepared layouts, and drives
 * export and printing. LoadFromBytes parses and compiles before touching the held model, then
 * rebuilds the template's query datasets. PrepareReport snapshots the model and dataset list into
 * a deferred PreparedLayout. Export streams every preparation into one page sink, and Print
 * exports either to a PDF in a temporary folder or to dot-matrix bytes before submitting one print
 * job.
 */
#include "report/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/calendar.h"
#include "platform/print_job.h"
#include "platform/text_case.h"
#include "report/export/dot_matrix_exporter.h"
#include "report/paint/pango_text_measurer.h"
#include "report/template/not_drawn.h"
#include "report/template/template_reader.h"

namespace report {

Report::Report() {
  model_.pages.emplace_back();  // A4 portrait, 10 mm margins
  model_.pages.back().name = "Page1";
}

void Report::LoadFromBytes(std::string_view bytes, const ParentTemplates& parents) {
  // Reading and compiling happen before any member is assigned, so a throw from either leaves the
  // previous model and script in place.
  ReportModel loaded = ReadTemplate(bytes, parents);
  std::shared_ptr<const Script> script = Script::Compile(loaded);
  model_ = std::move(loaded);
  layout_options_.script = std::move(script);
  // What the template sets and this engine does not honour is named on
  // standard error, as a chart names what it does not draw.
  auto* pango = dynamic_cast<PangoTextMeasurer*>(Measurer().get());
  for (const std::string& line : NotDrawnProperties(model_)) {
    if (pango) {
      pango->text()->Note(line);
    } else {
      std::cerr << "aviso: " << line << "\n";
    }
  }
  // The template's own dataset list names components of the designer's
  // program; the caller registers ours after loading.
  datasets_.Clear();
  MakeQueryDataSets();
}

void Report::SetQuerySource(std::shared_ptr<QuerySource> source) {
  query_source_ = std::move(source);
  MakeQueryDataSets();
}

void Report::MakeQueryDataSets() {
  // Old query datasets are kept, not destroyed, because earlier preparations still hold pointers
  // to them. They are freed only when PrepareReport clears the report.
  for (auto& query : queries_) earlier_queries_.push_back(std::move(query));
  queries_.clear();
  // Without a source, queries_ stays empty, so the template's queries are not datasets at all.
  if (!query_source_) return;
  for (const TemplateQuery& query : model_.queries) {
    queries_.push_back(std::make_unique<TemplateQueryDataSet>(query, *query_source_));
  }
}

const std::shared_ptr<TextMeasurer>& Report::Measurer() const {
  if (!measurer_) measurer_ = std::make_shared<PangoTextMeasurer>();
  return measurer_;
}

View* Report::FindObject(const std::string& name) { return model_.FindView(name); }

bool Report::SetMemoText(const std::string& name, const std::string& text) {
  View* view = model_.FindView(name);
  if (!view || (view->kind != ViewKind::kMemo && view->kind != ViewKind::kSysMemo)) return false;
  view->text = text;
  return true;
}

void Report::PrepareReport(bool clear_last_report) {
  // The layout keeps its own copy of the model: the caller may change or
  // reload the template before exporting.
  // The template's queries come first: a band names its query by the
  // query's user name, and the script by its name.
  DataSetList datasets;
  for (const auto& query : queries_) {
    datasets.Add(query.get(), query->query().user_name);
    // A query whose name differs from its user name, ignoring case, is registered under both
    // names. Either form then finds the same dataset.
    if (!platform::SameTextIgnoringCase(query->query().name, query->query().user_name)) {
      datasets.Add(query.get(), query->query().name);
    }
  }
  for (size_t i = 0; i < datasets_.size(); ++i) datasets.Add(datasets_.dataset(i), datasets_.user_name(i));
  // The model is copied into a shared const snapshot, so later edits or reloads do not change this
  // preparation. Counting is deferred, so no dataset is read yet.
  PreparedLayout prepared(std::make_shared<const ReportModel>(model_), datasets, Measurer(), layout_options_,
                          PreparedLayout::Counting::kDeferred);
  if (clear_last_report) {
    prepared_.clear();
    // Cleared after the new layout is built, which holds pointers only into queries_, not into the
    // earlier queries.
    earlier_queries_.clear();
  }
  prepared_.push_back(std::move(prepared));
}

int Report::PreparedPages() const {
  int pages = 0;
  for (const PreparedLayout& prepared : prepared_) pages += prepared.PageCount();
  return pages;
}

int Report::PassesRun() const {
  int passes = 0;
  for (const PreparedLayout& prepared : prepared_) passes += prepared.PassesRun();
  return passes;
}

void Report::Export(PageSink& sink) const {
  // Document info comes from the first preparation only. With nothing prepared, a default
  // DocumentInfo is used.
  sink.Begin(prepared_.empty() ? DocumentInfo{} : prepared_.front().Info());
  for (const PreparedLayout& prepared : prepared_) prepared.Stream(sink);
  sink.End();
}

ExportContext Report::Context() const {
  ExportContext context;
  if (auto* pango = dynamic_cast<PangoTextMeasurer*>(Measurer().get())) context.text = pango->text();
  // What the painter cannot show reaches the run log too.
  if (layout_options_.log) {
    // With a log hook but no pango measurer, a separate PangoText is made so the painter's notes
    // still reach the log.
    if (!context.text) context.text = std::make_shared<PangoText>();
    context.text->SetLog(layout_options_.log);
  }
  if (layout_options_.now) {
    // The fixed clock's wall time, written as it reads.
    const double seconds =
        (layout_options_.now->days - static_cast<double>(platform::kSerialDayOfUnixEpoch)) * 86400.0;
    const auto moment = std::chrono::system_clock::time_point(
        std::chrono::seconds(static_cast<long long>(std::llround(seconds))));
    context.clock = [moment] { return moment; };
  }
  return context;
}

void Report::Export(const ExportFilter& filter) const {
  std::unique_ptr<Exporter> exporter = filter.MakeExporter(Context());
  Export(*exporter);
}

namespace {

// A private folder for a print job's PDF, removed with what it holds.
class JobFolder {
 public:
  JobFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelprint-job-XXXXXX").string();
    // mkdtemp replaces the XXXXXX suffix in place, so `pattern` then holds the created folder's
    // path.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw ExportError("No se puede crear la carpeta temporal del trabajo de impresión: " + pattern);
    }
    path_ = pattern;
  }
  ~JobFolder() {
    std::error_code ignored;
    // Errors are ignored so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted, so no two objects can remove the same folder.
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

bool IsDefaultPrinter(const std::string& name) {
  return name.empty() || name == "Por defecto" || name == "Default";
}

}  // namespace

std::string Report::PrintQueue(const PrintSetup& setup) const {
  const std::string& printer = model_.print_options.printer;
  return IsDefaultPrinter(printer) ? setup.current_printer : printer;
}

int Report::Print(const PrintSetup& setup) const {
  const PrintOptions& print = model_.print_options;
  platform::PrintJobOptions job;
  job.queue = PrintQueue(setup);
  job.title = model_.report_options.name;
  // A copy count below 1 is sent as 1.
  job.copies = std::max(1, print.copies);
  job.timeout = setup.timeout;
  // A dot-matrix report is rendered fully into memory and sent raw, so no temporary folder is
  // made.
  if (model_.dot_matrix_report) {
    DotMatrixOptions options;
    options.code_page = setup.code_page;
    std::string bytes;
    options.output = &bytes;
    Export(*MakeDotMatrixExporter(options));
    job.raw = true;
    return platform::SubmitPrintJob(job, bytes);
  }
  // The folder, and the PDF in it, must outlive SubmitPrintJob, which reads the file through the
  // callback below.
  JobFolder folder;
  PdfExportFilter pdf = setup.pdf;
  pdf.FileName = folder.File("job.pdf");
  Export(pdf);
  return platform::SubmitPrintJob(job, [&](const std::function<void(std::string_view)>& write) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pdf.FileName.c_str(), "rb"), &std::fclose);
    if (!file) throw ExportError("No se puede leer el documento a imprimir: " + pdf.FileName);
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) write(std::string_view(buffer, n));
  });
}

Document Report::PreparedDocument() const {
  DocumentCollector collector;
  // Lays every preparation out again through Export, so this costs as much as an export.
  Export(collector);
  return collector.Take();
}

}  // namespace report
