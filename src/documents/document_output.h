#pragma once

// The flow every output routine shares: the report's name, the datasets
// built from the document type's report metadata, the routine's own changes
// to their statements and parameters, two preparations, and the output the
// format asks for. The routines themselves (business_output.h,
// statistics_output.h) differ only in what they hand to this flow.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/run_context.h"
#include "report/export_filters.h"
#include "report/report.h"
#include "reportdata/component_names.h"
#include "reportdata/report_dataset_list.h"

namespace documents {

// What an output routine uses besides the run context: the component names
// of the program's dataset queries, and the data module's export filters and
// print set-up. Every member must outlive the routine's call.
struct DocumentOutput {
  const RunContext& run;
  reportdata::ComponentNames& names;
  const report::PdfExportFilter& pdf;    // DM1.PDFExport, its file name set by the print job
  const report::JpegExportFilter& jpeg;  // DM1.JPEGExport
  // DM1.PrintSetup(): asked for only when the report is printed.
  std::function<report::PrintSetup()> print_setup;
  // Empty for the program. When set (a designer's preview), it takes the
  // prepared report in place of the export or the print job, while the
  // report's datasets are still open.
  std::function<void(report::Report&)> deliver = {};
};

// The registry key of a document type's report metadata:
// "\System\Metadata\Documents\Runtime\<number>".
std::string MetadataKey(int number);

// Whether `part` occurs in `text` at byte `at`, comparing the letters A to Z
// without case; false when `at` lies past the end.
bool MatchesAtIgnoringCase(const std::string& text, size_t at, const std::string& part);

// Replaces every occurrence of `from` in `text` by `to`, comparing the
// letters A to Z without case. The replaced text is not searched again.
std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from, const std::string& to);

// The same for several texts in one pass over `text`: at each position the
// first pair whose text occurs there is replaced, and what was written in
// is never searched again (so a value that spells another text stays).
using Replacements = std::vector<std::pair<std::string, std::string>>;
std::string ReplaceAllIgnoringCase(const std::string& text, const Replacements& replacements);

// Whether the dataset's query component name contains `part` (letter case
// counts; an unnamed query contains nothing).
bool NameContains(const TReportDataset& dataset, const std::string& part);

// Produces one document: sets the report's name when `name` has one, builds
// the datasets of metadata key `metadata_number`, lets `adapt` change each
// dataset in list order, then opens the list, prepares the report twice
// with no progress and no print dialog, and writes it as `Formato` says
// (exactly "pdf": the PDF filter; exactly "jpg": the JPEG filter; anything
// else: printed to the report's printer, one job), or hands it to
// `out.deliver` when that is set. A printed job logs its
// number and queue; a job the scheduler does not take logs the scheduler's
// message and sets the run's ResultCode to 1 instead of raising. The
// report's dataset list is emptied and the datasets freed on every path;
// other errors go to the caller unchanged.
void ProduceDocument(const DocumentOutput& out, int Empresa, int metadata_number, report::Report& Report,
                     const std::string& Formato, const std::optional<std::string>& name,
                     const std::function<void(TReportDataset&)>& adapt);

}  // namespace documents
