#include "documents/document_output.h"

#include <algorithm>
#include <memory>

#include "platform/print_job.h"

namespace documents {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Empties the report's dataset list and forgets its query source before the datasets behind its entries
// are freed, however the routine ends.
class DataSetsCleanup {
 public:
  DataSetsCleanup(report::Report& report, std::unique_ptr<TReportDataSetList>& list)
      : report_(report), list_(list) {}
  ~DataSetsCleanup() {
    report_.DataSets().Clear();
    report_.SetQuerySource(nullptr);
    list_.reset();
  }
  DataSetsCleanup(const DataSetsCleanup&) = delete;
  DataSetsCleanup& operator=(const DataSetsCleanup&) = delete;

 private:
  report::Report& report_;
  std::unique_ptr<TReportDataSetList>& list_;
};

// Prints the prepared report to the printer the template loading chose. A
// job the scheduler does not take (no scheduler, a queue that refuses it)
// ends no run: the scheduler's message is logged and the run's result
// becomes 1. Other errors (a document that cannot be written) go on.
void PrintDocument(const DocumentOutput& out, const report::Report& Report) {
  const report::PrintSetup setup = out.print_setup();
  const std::string queue = Report.PrintQueue(setup);
  const std::string printer = queue.empty() ? "predeterminada" : queue;
  try {
    const int job = Report.Print(setup);
    out.run.log("Trabajo de impresión " + std::to_string(job) + " aceptado por la impresora " + printer);
  } catch (const platform::PrintError& e) {
    out.run.log("No se pudo imprimir en la impresora " + printer + ": " + e.what());
    out.run.state.ResultCode = 1;
  }
}

}  // namespace

bool MatchesAtIgnoringCase(const std::string& text, size_t at, const std::string& part) {
  if (at > text.size() || text.size() - at < part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    if (LowerAscii(text[at + i]) != LowerAscii(part[i])) return false;
  }
  return true;
}

std::string MetadataKey(int number) { return "\\System\\Metadata\\Documents\\Runtime\\" + std::to_string(number); }

std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from, const std::string& to) {
  return ReplaceAllIgnoringCase(text, Replacements{{from, to}});
}

std::string ReplaceAllIgnoringCase(const std::string& text, const Replacements& replacements) {
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto match = std::find_if(replacements.begin(), replacements.end(), [&](const auto& replacement) {
      return !replacement.first.empty() && MatchesAtIgnoringCase(text, i, replacement.first);
    });
    if (match != replacements.end()) {
      result += match->second;
      i += match->first.size();
    } else {
      result += text[i++];
    }
  }
  return result;
}

bool NameContains(const TReportDataset& dataset, const std::string& part) {
  return !dataset.Name().empty() && dataset.Name().find(part) != std::string::npos;
}

void ProduceDocument(const DocumentOutput& out, int Empresa, int metadata_number, report::Report& Report,
                     const std::string& Formato, const std::optional<std::string>& name,
                     const std::function<void(TReportDataset&)>& adapt) {
  if (name) Report.Options().name = *name;
  auto list = std::make_unique<TReportDataSetList>(out.run.connection, out.run.registry, out.names);
  DataSetsCleanup cleanup(Report, list);
  list->PreparaSQLDocumentos(Empresa, MetadataKey(metadata_number), Report);
  for (int i = 0; i < list->Count(); ++i) adapt(*list->Get(i));
  list->Open();
  // A template's own queries read inside the same snapshot.
  if (!Report.Model().queries.empty()) Report.SetQuerySource(list->TemplateQueries());
  Report.PrepareReport(true);
  Report.PrepareReport(true);
  Report.ShowProgress() = false;
  Report.PrintSettings().show_dialog = false;
  if (out.deliver) {
    out.deliver(Report);
  } else if (Formato == "pdf") {
    Report.Export(out.pdf);
  } else if (Formato == "jpg") {
    Report.Export(out.jpeg);
  } else {
    PrintDocument(out, Report);
  }
}

}  // namespace documents
