#pragma once

// The fixture of this module's tests: a fresh embedded database, the
// registry on its connection, a report with the fixed-width measurer, and
// helpers that write report metadata and count the statements sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"
#include "report/report.h"
#include "report/testing/fixed_width_measurer.h"
#include "reportdata/component_names.h"
#include "reportdata/report_dataset_list.h"

namespace reportdata::testing {

// One sub-key of the metadata; a null text leaves that value out.
struct SubKey {
  const char* name;
  const char* sql = "SELECT 1 AS UNO FROM RDB$DATABASE";
  const char* master = nullptr;
};

class ReportDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    connection_ = std::make_unique<db::Connection>(
        db::testing::EmbeddedParams(db::testing::CreateFreshDatabase(name)));
    connection_->Connect();
    connection_->trace().on_statement = [this](const std::string& sql) { sent_.push_back(sql); };
    registry_ = std::make_unique<TPelRegistry>(*connection_, platform::RegionalFormatsFor("es_ES"));
    report_.SetTextMeasurer(std::make_shared<report::FixedWidthMeasurer>());
  }

  void TearDown() override { connection_->trace().on_statement = nullptr; }

  // Writes the sub-keys under `key` in the given order, through a registry
  // of its own, so that registry_'s caches stay cold.
  void WriteMetadata(const std::string& key, const std::vector<SubKey>& sub_keys) {
    TPelRegistry writer(*connection_, platform::RegionalFormatsFor("es_ES"));
    ASSERT_TRUE(writer.OpenKey(key, true));
    writer.CloseKey();
    for (const SubKey& sub_key : sub_keys) {
      ASSERT_TRUE(writer.OpenKey(key + "\\" + sub_key.name, true));
      if (sub_key.sql) writer.WriteString("SQL", sub_key.sql);
      if (sub_key.master) writer.WriteString("MasterSource", sub_key.master);
      writer.CloseKey();
    }
  }

  void Run(const std::string& sql) {
    db::Query query(*connection_);
    query.SetSql(sql);
    query.Execute();
  }

  std::unique_ptr<TReportDataSetList> NewList() {
    return std::make_unique<TReportDataSetList>(*connection_, *registry_, names_);
  }

  // Statements sent from now on.
  void Mark() { sent_.clear(); }
  long Sent() const { return static_cast<long>(sent_.size()); }
  long SentOf(const std::string& sql) const {
    long n = 0;
    for (const std::string& s : sent_) n += s == sql ? 1 : 0;
    return n;
  }

  // The user names of the report's dataset list, in order.
  std::vector<std::string> ReportDataSetNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < report_.DataSets().size(); ++i) names.push_back(report_.DataSets().user_name(i));
    return names;
  }

  // Declared before anything that points into them: the report and the
  // names outlive every list a test makes.
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<TPelRegistry> registry_;
  report::Report report_;
  ComponentNames names_;
  std::vector<std::string> sent_;
};

}  // namespace reportdata::testing
