#pragma once

// The output routines' test fixture: the documents fixture plus report
// metadata written into the registry, a template printing from a dataset,
// export filters writing into a scratch folder, and the statements sent.
// Test-only.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/document_output.h"
#include "documents/documents_fixture.h"
#include "platform/regional.h"
#include "platform/testing/pdf_text.h"
#include "report/export_filters.h"

namespace documents::testing {

using platform::testing::PdfText;

// One dataset of the metadata: its sub-key name, statement and master.
struct MetadataEntry {
  std::string name;
  std::string sql;
  std::string master;
};

class OutputTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    folder_ = std::filesystem::path(path_).replace_extension("").string() + "-out";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    pdf_.FileName = folder_ + "/doc.pdf";
    jpeg_.FileName = folder_ + "/doc.jpg";
    connection_->trace().on_statement = [this](const std::string& sql) { sent_.push_back(sql); };
  }

  void TearDown() override {
    connection_->trace().on_statement = nullptr;
    std::filesystem::remove_all(folder_);
    DocumentsTest::TearDown();
  }

  // Writes the datasets of metadata key `number` through a registry of its
  // own, so the run's registry reads them as a fresh process would.
  void WriteMetadata(int number, const std::vector<MetadataEntry>& entries) {
    TPelRegistry writer(*connection_, platform::RegionalFormatsFor("es_ES"));
    const std::string key = MetadataKey(number);
    ASSERT_TRUE(writer.OpenKey(key, true));
    writer.CloseKey();
    for (const MetadataEntry& entry : entries) {
      ASSERT_TRUE(writer.OpenKey(key + "\\" + entry.name, true));
      writer.WriteString("SQL", entry.sql);
      if (!entry.master.empty()) writer.WriteString("MasterSource", entry.master);
      writer.CloseKey();
    }
  }

  // Loads a template with one data band per dataset named, each printing
  // the dataset's column V.
  void LoadTemplatePrinting(const std::vector<std::string>& datasets) {
    std::string bands;
    int top = 0;
    for (const std::string& name : datasets) {
      bands += "<TfrxMasterData Name=\"B" + name + "\" Top=\"" + std::to_string(top) +
               "\" Width=\"700\" Height=\"20\" DataSetName=\"" + name + "\"><TfrxMemoView Name=\"M" + name +
               "\" Width=\"700\" Height=\"20\" Text=\"[" + name + ".&#34;V&#34;]\"/></TfrxMasterData>";
      top += 30;
    }
    report_.LoadFromBytes("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"Plantilla\">"
                          "<TfrxReportPage Name=\"Page1\">" + bands + "</TfrxReportPage></TfrxReport>");
  }

  DocumentOutput Output(const RunContext& run) {
    return DocumentOutput{run, names_, pdf_, jpeg_, [] { return report::PrintSetup{}; }};
  }

  // Statements sent whose text starts with `prefix`, each once, in order.
  std::vector<std::string> SentStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& sql : sent_) {
      if (sql.rfind(prefix, 0) == 0 && std::find(found.begin(), found.end(), sql) == found.end()) {
        found.push_back(sql);
      }
    }
    return found;
  }

  reportdata::ComponentNames names_;
  report::PdfExportFilter pdf_;
  report::JpegExportFilter jpeg_;
  std::string folder_;
  std::vector<std::string> sent_;
};

}  // namespace documents::testing
