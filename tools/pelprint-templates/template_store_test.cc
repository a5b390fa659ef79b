/*
 * Tests the template store against a fresh embedded database for each test, seeded with one row
 * whose design holds bytes a text conversion would alter, plus a scratch folder for backups. The
 * cases cover reading and listing, the numbered backup series across successive puts, the
 * unchanged table when the backup folder is missing, and the engine errors that CheckTemplate
 * passes through.
 */
#include "template_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "report/export/export_test_support.h"
#include "report/template/template_reader.h"

namespace templates {
namespace {

namespace fs = std::filesystem;
using ::report::testing::ReadFileBytes;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Bytes a text conversion would change: a NUL, a byte above 127, CR LF.
const std::string kDesign1("<TfrxReport>\0\xFF\r\n1", 18);
const std::string kDesign2 = "<TfrxReport>2</TfrxReport>";

// Each test gets its own database, named after the test, and its own backup folder, so tests share
// no rows or files.
class TemplateStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    connection_ = std::make_unique<db::Connection>(db::testing::EmbeddedParams(db::testing::CreateFreshDatabase(name)));
    connection_->Connect();
    db::Query insert(*connection_);
    // The doubled quote is SQL escaping, so the stored name is Albarán 'A', which puts quotes and
    // non-ASCII text through the bind parameters and the backup file names. DOTMATRIX 2 and COPIAS
    // 3 differ from the defaults, so a kept row can be told from a new one.
    insert.SetSql(
        "INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DESCRIPCION, DISENYO, DOTMATRIX, COPIAS) "
        "VALUES (8, 'Albarán ''A''', 'la del cliente', :DISENYO, 2, 3)");
    insert.SetBytes("DISENYO", kDesign1);
    insert.Execute();
    // The process id and test name keep parallel runs from sharing a folder, and remove_all first
    // clears what an earlier interrupted run left.
    folder_ = fs::temp_directory_path() / ("pelprint_templates_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // DOTMATRIX, COPIAS and DESCRIPCION of a row, as one text.
  std::string Settings(int type, const std::string& name) {
    db::Query query(*connection_);
    query.SetSql("SELECT DOTMATRIX, COPIAS, DESCRIPCION FROM SISTEMACFGDOCUMENTOS WHERE TIPODOC = :T AND NOMBRE = :N");
    query.SetInteger("T", type);
    query.SetString("N", name);
    query.Open();
    // The seeded row gives "2/3/la del cliente".
    return query.FieldByName("DOTMATRIX").AsString() + "/" + query.FieldByName("COPIAS").AsString() + "/" +
           query.FieldByName("DESCRIPCION").AsString();
  }

  std::unique_ptr<db::Connection> connection_;
  fs::path folder_;
};

TEST_F(TemplateStoreTest, ReadsAndListsTheStoredBytes) {
  EXPECT_EQ(ReadTemplate(*connection_, 8, "Albarán 'A'"), kDesign1);
  // A different name and a different type both miss, because the key is the pair.
  EXPECT_EQ(ReadTemplate(*connection_, 8, "Albarán"), std::nullopt);
  EXPECT_EQ(ReadTemplate(*connection_, 9, "Albarán 'A'"), std::nullopt);

  // Adds a type 3 row so the list has two entries; it sorts first because type is ordered before
  // name.
  PutTemplate(*connection_, 3, "Presupuesto", kDesign2, folder_.string());
  const std::vector<StoredTemplate> list = ListTemplates(*connection_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].type, 3);
  EXPECT_EQ(list[0].name, "Presupuesto");
  EXPECT_EQ(list[0].size, static_cast<int64_t>(kDesign2.size()));
  // Only TIPODOC, NOMBRE and DISENYO were inserted, so these values come from the column defaults.
  EXPECT_EQ(list[0].dotmatrix, 0);  // the table's defaults
  EXPECT_EQ(list[0].copies, 1);
  EXPECT_EQ(list[1].type, 8);
  EXPECT_EQ(list[1].name, "Albarán 'A'");
  EXPECT_EQ(list[1].size, static_cast<int64_t>(kDesign1.size()));
  EXPECT_EQ(list[1].dotmatrix, 2);
  EXPECT_EQ(list[1].copies, 3);
}

// Each replaced design goes to a backup file of its own, never over an
// older one; the row keeps its other columns.
TEST_F(TemplateStoreTest, PutKeepsEveryReplacedDesignInANewBackupFile) {
  // An existing number-1 file forces the first backup to take number 2.
  std::ofstream(folder_ / "Albarán 'A'.anterior.fr3") << "a file the designer had";

  PutResult first = PutTemplate(*connection_, 8, "Albarán 'A'", kDesign2, folder_.string());
  EXPECT_TRUE(first.replaced);
  EXPECT_EQ(first.backup_file, (folder_ / "Albarán 'A'.anterior-2.fr3").string());
  EXPECT_EQ(ReadFileBytes(first.backup_file), kDesign1);

  // The second backup holds the design the first put stored and takes the next free number, 3.
  PutResult second = PutTemplate(*connection_, 8, "Albarán 'A'", "<TfrxReport>3</TfrxReport>", folder_.string());
  EXPECT_EQ(second.backup_file, (folder_ / "Albarán 'A'.anterior-3.fr3").string());
  EXPECT_EQ(ReadFileBytes(second.backup_file), kDesign2);

  // Neither the designer's file nor the earlier backup was overwritten.
  EXPECT_EQ(ReadFileBytes(folder_ / "Albarán 'A'.anterior.fr3"), "a file the designer had");
  EXPECT_EQ(ReadFileBytes(first.backup_file), kDesign1);
  EXPECT_EQ(ReadTemplate(*connection_, 8, "Albarán 'A'"), "<TfrxReport>3</TfrxReport>");
  // The UPDATE kept the seeded columns.
  EXPECT_EQ(Settings(8, "Albarán 'A'"), "2/3/la del cliente");

  // A new row has nothing to back up; once it is replaced, its '/' becomes '_' in the backup name.
  PutResult added = PutTemplate(*connection_, 8, "1/2", kDesign2, folder_.string());
  EXPECT_FALSE(added.replaced);
  EXPECT_EQ(added.backup_file, "");
  PutResult replaced = PutTemplate(*connection_, 8, "1/2", kDesign1, folder_.string());
  EXPECT_EQ(replaced.backup_file, (folder_ / "1_2.anterior.fr3").string());
}

// A backup that cannot be written stores nothing.
TEST_F(TemplateStoreTest, PutWithoutItsBackupChangesNothing) {
  // A folder that does not exist makes the attempt at number 1 fail, so that first candidate is
  // the path named in the message.
  const fs::path missing = folder_ / "no";
  EXPECT_THAT([&] { PutTemplate(*connection_, 8, "Albarán 'A'", kDesign2, missing.string()); },
              ThrowsMessage<std::runtime_error>(StrEq(
                  "No se puede escribir la copia de la plantilla anterior: Error de E/S al crear " +
                  (missing / "Albarán 'A'.anterior.fr3").string() + ": No such file or directory")));
  // The row still holds the seeded design, and no transaction was left open.
  EXPECT_EQ(ReadTemplate(*connection_, 8, "Albarán 'A'"), kDesign1);
  EXPECT_FALSE(connection_->InTransaction());
}

TEST(CheckTemplateTest, RefusesWhatTheEngineCannotLoad) {
  // This template needs no parent, so a parents folder that does not exist does not matter here.
  EXPECT_NO_THROW(CheckTemplate("<TfrxReport><TfrxReportPage Name=\"Page1\"/></TfrxReport>", "/nonexistent"));
  // CheckTemplate has no catch, so the engine's TemplateError reaches the caller as it was thrown.
  EXPECT_THAT([] { CheckTemplate("<TfrxReport><TfrxReportPage", "/nonexistent"); },
              ThrowsMessage<report::TemplateError>(StrEq(
                  "Plantilla no válida: XML mal formado en la posición 26 (etiqueta de apertura mal formada)")));
  EXPECT_THAT([] { CheckTemplate("no es una plantilla", "/nonexistent"); },
              ThrowsMessage<report::TemplateError>(
                  StrEq("Plantilla no válida: no es un documento XML (no contiene ningún elemento)")));
}

}  // namespace
}  // namespace templates
