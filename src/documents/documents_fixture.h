#pragma once

// A fresh embedded database with the registry, the settings store and a
// printer list of the test's own, and a run context whose log lines the
// test reads back. Test-only.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "documents/run_context.h"
#include "platform/name_value_list.h"
#include "platform/printers.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"
#include "report/report.h"
#include "settings/pel_settings.h"

namespace documents::testing {

class DocumentsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { template_path_ = db::testing::CreateFreshDatabase("documents-template"); }

  void SetUp() override {
    path_ = template_path_;
    path_.replace(path_.size() - 4, 4,
                  std::string("-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fdb");
    std::filesystem::copy_file(template_path_, path_, std::filesystem::copy_options::overwrite_existing);
    connection_ = std::make_unique<db::Connection>(db::testing::EmbeddedParams(path_));
    connection_->Connect();
    registry_ = std::make_unique<TPelRegistry>(*connection_, platform::RegionalFormatsFor("es_ES"));
    settings::Environment environment;
    environment.master_connection = connection_.get();
    environment.executable_path = "/nonexistent/pelprint";
    settings_ = std::make_unique<TPelSettings>(std::move(environment));
  }

  void TearDown() override {
    settings_.reset();
    registry_.reset();
    connection_.reset();
    std::filesystem::remove(path_);
  }

  RunContext Run() {
    return RunContext{*connection_, [this](const std::string& line) { log_.push_back(line); }, *settings_,
                      *registry_, printers_, parameters_, state_};
  }

  void Execute(const std::string& sql) {
    db::Query query(*connection_);
    query.SetSql(sql);
    query.Execute();
  }

  // Stores a template row; `dotmatrix` and `copies` as SQL ("NULL" allowed).
  void AddTemplate(int type, const std::string& name, const std::string& bytes, const std::string& dotmatrix = "0",
                   const std::string& copies = "1") {
    db::Query query(*connection_);
    query.SetSql("INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DISENYO, DOTMATRIX, COPIAS) VALUES (" +
                 std::to_string(type) + ", :nombre, :disenyo, " + dotmatrix + ", " + copies + ")");
    query.SetString("nombre", name);
    query.SetBytes("disenyo", bytes);
    query.Execute();
  }

  // A template whose one memo says `text`, and a memo edEmitidopor.
  static std::string TemplateSaying(const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"" + text +
           "\"><TfrxReportPage Name=\"Page1\"><TfrxMemoView Name=\"Marca\" Width=\"300\" Height=\"20\" Text=\"" +
           text + "\"/><TfrxMemoView Name=\"edEmitidopor\" Top=\"30\" Width=\"300\" Height=\"20\" Text=\"\"/>"
           "</TfrxReportPage></TfrxReport>";
  }

  // The text of the loaded template's marker memo ("" when none).
  std::string LoadedMarker() {
    report::View* view = report_.FindObject("Marca");
    return view ? view->text : std::string();
  }

  static inline std::string template_path_;
  std::string path_;
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<TPelRegistry> registry_;
  std::unique_ptr<TPelSettings> settings_;
  platform::PrinterList printers_;
  platform::NameValueList parameters_;  // the run parameters
  RunState state_;
  report::Report report_;
  std::vector<std::string> log_;
};

}  // namespace documents::testing
