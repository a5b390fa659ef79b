// Template loading against an embedded database: the log of a load, the
// settings a template row carries, the printer choice, and every bad row
// ending as "not loaded" with ResultCode 1.
#include "documents/template_loading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "documents/documents_fixture.h"
#include "platform/testing/cups_queue.h"

namespace documents {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The fixture logs in as ANA, and the printer-assignment rows below must name that user to be
// joined.
class TemplateLoadingTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    settings_->SetProperty("logged user", "ANA");
  }
  TDocumentoCargado Load(int type, const std::string& name, int company = 1) {
    // The result starts from non-default values so each test can see CargaFormulario reset it.
    TDocumentoCargado result{true, 99, "antes"};
    CargaFormulario(Run(), company, type, name, report_, result);
    return result;
  }
};

TEST_F(TemplateLoadingTest, ASuccessfulLoadLogsEveryStepAndAppliesTheRow) {
  // Two printers with index 0 current. The user's row asks for test_hp, which matches the second
  // name only because case is ignored.
  printers_ = platform::PrinterList({"Oficina", "PELPRINT_TEST_HP"}, 0);
  // The last two arguments are the row's DOTMATRIX and COPIAS: no dot-matrix mode and three
  // copies.
  AddTemplate(8, "Albaran", TemplateSaying("Albarán de venta"), "0", "3");
  Execute("INSERT INTO SISTEMAUSUARIOSIMPRESORAS (USUARIO, TIPODOC, NOMBREDOC, EMPRESA, IMPRESORA, IMPRESIONDIRECTA) "
          "VALUES ('ANA', 8, 'Albaran', 1, 'test_hp', 1)");
  const TDocumentoCargado result = Load(8, "Albaran");
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(result.Tipo, 8);
  EXPECT_EQ(result.Formulario, "Albaran");
  EXPECT_EQ(state_.ResultCode, 0);
  // The log is compared line by line, in order. AsignaImpresora's two lines fall between the
  // printer-assignment and print-options lines, and "Cargando formulario en memoria." appears
  // twice.
  EXPECT_THAT(log_, ElementsAre(
      "Cargando formulario : Tipo=8 Nombre=Albaran",
      "Ejecutando query : SELECT FIRST 1 t1.*, t2.impresora, t2.impresiondirecta FROM SistemaCFGDocumentos T1 "
      "LEFT JOIN sistemausuariosimpresoras T2 ON (t2.usuario = 'ANA' AND t2.tipodoc = t1.tipodoc AND "
      "t2.nombredoc = t1.nombre AND T2.EMPRESA = 1) WHERE t1.TipoDoc = 8 AND t1.Nombre = 'Albaran'",
      "Abriendo query.", "Query abierto.", "Cargando formulario en memoria.", "Cargando formulario en memoria.",
      "Formulario en memoria.", "Cargando stream.", "Stream cargado.", "Asignando impresora al formulario.",
      "Asignando impresora al documento", "Impresora asignada al documento : PELPRINT_TEST_HP",
      "configurnado opciones de impresión", "Formulario cargado correctamente."));
  EXPECT_EQ(LoadedMarker(), "Albarán de venta");
  EXPECT_EQ(report_.Tag(), 3);
  // COPIAS 3 went to Tag, so the print settings keep one copy.
  EXPECT_EQ(report_.PrintSettings().copies, 1);
  EXPECT_EQ(report_.PrintSettings().printer, "PELPRINT_TEST_HP");
  // IMPRESIONDIRECTA 1 in the user's row means the print dialog is not shown.
  EXPECT_FALSE(report_.PrintSettings().show_dialog);
  // The matched printer also became the current one in the shared list.
  EXPECT_EQ(printers_.PrinterIndex(), 1);
  EXPECT_EQ(report_.FindObject("edEmitidopor")->text, "Emitido por: ANA");
}

// Names and users with apostrophes stay one value in the statement.
TEST_F(TemplateLoadingTest, ApostrophesAreDoubledInTheStatement) {
  settings_->SetProperty("logged user", "D'Angelo");
  AddTemplate(8, "Albarán d'Or", TemplateSaying("Dorado"));
  Execute("INSERT INTO SISTEMAUSUARIOSIMPRESORAS (USUARIO, TIPODOC, NOMBREDOC, EMPRESA, IMPRESORA, IMPRESIONDIRECTA) "
          "VALUES ('D''Angelo', 8, 'Albarán d''Or', 1, '', 1)");
  const TDocumentoCargado result = Load(8, "Albarán d'Or");
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(LoadedMarker(), "Dorado");
  EXPECT_FALSE(report_.PrintSettings().show_dialog);  // the user's row was found
  EXPECT_THAT(log_.at(1), HasSubstr("t2.usuario = 'D''Angelo'"));
  EXPECT_THAT(log_.at(1), HasSubstr("t1.Nombre = 'Albarán d''Or'"));
  EXPECT_EQ(state_.ResultCode, 0);
}

TEST_F(TemplateLoadingTest, ABlankNameReturnsAtOnce) {
  // The connection's statement count must not grow, because a blank name runs no query.
  const long statements = connection_->trace().count;
  const TDocumentoCargado result = Load(8, " \t ");
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(result.Tipo, -1);
  EXPECT_EQ(result.Formulario, "");
  EXPECT_THAT(log_, ElementsAre("Cargando formulario : Tipo=8 Nombre= \t "));
  EXPECT_EQ(connection_->trace().count, statements);
  EXPECT_EQ(state_.ResultCode, 0);
}

// Every bad row ends as "not loaded", its message logged and ResultCode 1,
// and the report keeps the template it held.
TEST_F(TemplateLoadingTest, BadRowsAreNotLoaded) {
  struct Case {
    const char* name;
    std::optional<std::string> blob;  // nullopt: no row at all
    const char* last_line;            // what the log ends with (a part of it)
  };
  const std::string good = TemplateSaying("x");
  // After Falta, each case stores a blob that LoadFromBytes rejects: an empty one, plain text, the
  // first half of a good template, and a gzip stream cut short. Each logs a last line containing
  // "Plantilla".
  const Case cases[] = {
      {"Falta", std::nullopt, "No se ha podido leer el modelo del documento"},
      {"Vacio", std::string(), "Plantilla"},
      {"Basura", std::string("esto no es una plantilla"), "Plantilla"},
      {"Cortada", good.substr(0, good.size() / 2), "Plantilla"},
      {"GzipCortado", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8), "Plantilla"},
  };
  // A prior template is loaded first so that each failure can be shown to leave it in place.
  report_.LoadFromBytes(TemplateSaying("anterior"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.blob) AddTemplate(8, c.name, *c.blob);
    log_.clear();
    // CargaFormulario only ever sets ResultCode to 1 and never clears it, so each case resets it.
    state_.ResultCode = 0;
    const TDocumentoCargado result = Load(8, c.name);
    EXPECT_FALSE(result.Cargado);
    EXPECT_EQ(result.Tipo, -1);
    EXPECT_EQ(state_.ResultCode, 1);
    ASSERT_FALSE(log_.empty());
    EXPECT_THAT(log_.back(), HasSubstr(c.last_line));
    EXPECT_EQ(LoadedMarker(), "anterior");
  }
  // A NULL blob: the row exists, the template does not.
  Execute("INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DISENYO) VALUES (8, 'Nulo', NULL)");
  // The row exists here, so the failure comes from reading or loading its blob, not from the
  // missing-row branch.
  state_.ResultCode = 0;
  EXPECT_FALSE(Load(8, "Nulo").Cargado);
  EXPECT_EQ(state_.ResultCode, 1);
}

// The values are written into SQL, so "NULL" is a real NULL. The template sets its own init
// string, "propia", to show when it is kept. -1 is not positive, so the mode stays off. 7 turns
// the mode on but has no string, so "propia" stays.
TEST_F(TemplateLoadingTest, DotMatrixCodesAndCopies) {
  const std::string dmp =
      "<TfrxReport DotMatrixReport=\"True\" ReportOptions.InitString=\"propia\"><TfrxDMPPage Name=\"P\"/></TfrxReport>";
  struct Case {
    const char* dotmatrix;
    const char* copies;
    bool dot_matrix;
    std::string init;
    int tag;
  };
  const Case cases[] = {
      {"0", "1", false, "propia", 1},     {"-1", "2", false, "propia", 2},
      {"NULL", "NULL", false, "propia", 0}, {"1", "3", true, "\x1b@\x1bP", 3},
      {"3", "1", true, "\x1b@\x1bP\x1bp\nd", 1}, {"7", "1", true, "propia", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dotmatrix);
    // Each case gets its own template name so that Load reads that case's row.
    const std::string name = "DMP" + std::to_string(n++);
    AddTemplate(8, name, dmp, c.dotmatrix, c.copies);
    ASSERT_TRUE(Load(8, name).Cargado);
    EXPECT_EQ(report_.DotMatrixReport(), c.dot_matrix);
    EXPECT_EQ(report_.Options().init_string, c.init);
    EXPECT_EQ(report_.Tag(), c.tag);
  }
  EXPECT_EQ(std::string("\x1b@\x1bP\x1bp\nd").size(), 8u);
  EXPECT_TRUE(report_.PrintSettings().show_dialog);  // no printer row for the user
}

// "laser jet" contains a space that "HP LaserJet 4" lacks, so nothing matches and printer 0 stays
// current. An empty `wanted` returns the current printer without searching. With index -1 and no
// match, the result is empty and the index stays -1.
TEST_F(TemplateLoadingTest, PrinterBySubstringIgnoringAsciiCase) {
  struct Case {
    const char* wanted;
    int current;
    std::string chosen;
    int index_after;
  };
  const Case cases[] = {
      {"hp", 0, "HP LaserJet 4", 1},
      {"laser jet", 0, "Microsoft Print to PDF", 0},
      {"", 1, "HP LaserJet 4", 1},
      {"zzz", -1, "", -1},
      {"ñ", 0, "Microsoft Print to PDF", 0},  // ASCII letters only: Ñ is not ñ upper-cased
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    printers_ = platform::PrinterList({"Microsoft Print to PDF", "HP LaserJet 4", "Etiquetas Ñ"}, c.current);
    log_.clear();
    EXPECT_EQ(AsignaImpresora(Run(), c.wanted), c.chosen);
    EXPECT_EQ(printers_.PrinterIndex(), c.index_after);
  }
  printers_ = platform::PrinterList({"Microsoft Print to PDF", "HP LaserJet 4"}, 0);
  log_.clear();
  AsignaImpresora(Run(), "hp");
  // When a match is found, AsignaImpresora logs just these two lines.
  EXPECT_THAT(log_, ElementsAre("Asignando impresora al documento", "Impresora asignada al documento : HP LaserJet 4"));
}

// The override "almac" beats the user's row naming Oficina. That row's IMPRESIONDIRECTA 0 still
// shows the dialog, so only the printer name is overridden.
TEST_F(TemplateLoadingTest, PrinterOverrideBeatsTheUsersAssignment) {
  printers_ = platform::PrinterList({"Oficina", "Almacen"}, 0);
  state_.PrinterOverride = "almac";
  AddTemplate(8, "Albaran", TemplateSaying("x"));
  Execute("INSERT INTO SISTEMAUSUARIOSIMPRESORAS (USUARIO, TIPODOC, NOMBREDOC, EMPRESA, IMPRESORA, IMPRESIONDIRECTA) "
          "VALUES ('ANA', 8, 'Albaran', 1, 'Oficina', 0)");
  ASSERT_TRUE(Load(8, "Albaran").Cargado);
  EXPECT_EQ(report_.PrintSettings().printer, "Almacen");
  EXPECT_TRUE(report_.PrintSettings().show_dialog);
}

// A gzip-compressed template in the blob loads as the plain one does.
TEST_F(TemplateLoadingTest, GzipCompressedBlobLoads) {
  const std::string plain = TemplateSaying("Comprimida");
  const std::string file = path_ + ".fr3";
  std::ofstream(file, std::ios::binary) << plain;
  std::string packed;
  // The gzip command-line tool produces the blob through popen, and pclose closes the pipe when
  // `pipe` leaves scope.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("gzip -c '" + file + "'").c_str(), "r"), &::pclose);
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) packed.append(buffer, n);
  std::filesystem::remove(file);
  // Confirms that the tool produced gzip output before the blob is stored.
  ASSERT_EQ(packed.substr(0, 2), "\x1f\x8b");
  AddTemplate(8, "Gzip", packed);
  EXPECT_TRUE(Load(8, "Gzip").Cargado);
  EXPECT_EQ(LoadedMarker(), "Comprimida");
}

// The printers are the scheduler's queues: the user's printer is found in
// them by a part of its name.
TEST_F(TemplateLoadingTest, PrinterOfTheUsersAssignmentAmongTheSchedulersQueues) {
  // The queue name carries the process id, so each process makes and finds its own capture queue
  // among the scheduler's queues.
  if (!platform::testing::CupsSchedulerRunning()) GTEST_SKIP() << "no CUPS scheduler running";
  const std::string name = "PELPRINT_ALMACEN_" + std::to_string(::getpid());
  platform::testing::CaptureQueue queue(name);
  printers_ = platform::PrinterList::FromCups();
  printers_.SetPrinterIndex(0);
  AddTemplate(8, "Albaran", TemplateSaying("x"));
  // The row names "almacen_<pid>" in lower case, which is found inside PELPRINT_ALMACEN_<pid> by
  // the case-insensitive substring match.
  Execute("INSERT INTO SISTEMAUSUARIOSIMPRESORAS (USUARIO, TIPODOC, NOMBREDOC, EMPRESA, IMPRESORA, IMPRESIONDIRECTA) "
          "VALUES ('ANA', 8, 'Albaran', 1, 'almacen_" + std::to_string(::getpid()) + "', 1)");
  ASSERT_TRUE(Load(8, "Albaran").Cargado);
  EXPECT_EQ(report_.PrintSettings().printer, name);
  // The chosen queue is also the list's current printer afterwards.
  EXPECT_EQ(printers_.Printers().at(printers_.PrinterIndex()), name);
}

TEST_F(TemplateLoadingTest, MemoTextOnlyForTextObjects) {
  // The template holds a memo M and a line L. Only M takes the text, L keeps empty text, and the
  // unknown name Nada neither changes anything nor throws.
  report_.LoadFromBytes(
      "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMemoView Name=\"M\"/><TfrxLineView Name=\"L\"/>"
      "</TfrxReportPage></TfrxReport>");
  AsignaTextoMemo(report_, "M", "hola");
  AsignaTextoMemo(report_, "L", "hola");
  AsignaTextoMemo(report_, "Nada", "hola");
  EXPECT_EQ(report_.FindObject("M")->text, "hola");
  EXPECT_EQ(report_.FindObject("L")->text, "");
}

}  // namespace
}  // namespace documents

namespace documents {
namespace {

// A child that keeps its parent's page and marker and adds a memo of its own.
std::string ChildOf(const std::string& parent) {
  // The child inherits from `parent`, which the loader has to obtain through ParentTemplatesFor,
  // either from a table row or from a folder file.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><inherited ParentReport=\"" + parent +
         "\"><inherited Name=\"Page1\"><inherited Name=\"Marca\"/><inherited Name=\"edEmitidopor\"/>"
         "<TfrxMemoView Name=\"Hija\" Top=\"60\" Width=\"300\" Height=\"20\" Text=\"Hija\"/></inherited></inherited>";
}

// "C:\Plantillas\base.fr3" gives "base", and the BASE row of type 8 wins for a type-8 child.
// "Base.fr3" under type 5 has no row of its own type, so the lowest type, base of type 3, wins.
// "..\.Otra.fr3" loses its dot and gives Otra. "CARPETA.FR3" reaches the folder file only once the
// Carpeta row is gone.
TEST_F(TemplateLoadingTest, AnInheritedTemplatesParentIsARowOrAFileOfTheTemplatesFolder) {
  const std::string folder = ::testing::TempDir() + "plantillas_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/carpeta.fr3", std::ios::binary) << TemplateSaying("Base de la carpeta");
  AddTemplate(8, "BASE", TemplateSaying("Base del tipo 8"));
  AddTemplate(4, "Base", TemplateSaying("Base del tipo 4"));
  AddTemplate(3, "base", TemplateSaying("Base del tipo 3"));
  AddTemplate(2, "Otra", TemplateSaying("Otra base"));
  AddTemplate(2, "Carpeta", TemplateSaying("no es una plantilla base"));
  struct Case {
    int type;
    const char* parent;
    const char* marker;
    std::string line;
  };
  const Case cases[] = {
      {8, "C:\\Plantillas\\base.fr3", "Base del tipo 8",
       "Plantilla base \"C:\\Plantillas\\base.fr3\" leída de SistemaCFGDocumentos: Tipo=8 Nombre=BASE"},
      {5, "Base.fr3", "Base del tipo 3", "Plantilla base \"Base.fr3\" leída de SistemaCFGDocumentos: Tipo=3 Nombre=base"},
      {8, "..\\.Otra.fr3", "Otra base", "Plantilla base \"..\\.Otra.fr3\" leída de SistemaCFGDocumentos: Tipo=2 Nombre=Otra"},
      {8, "D:\\Informes\\CARPETA.FR3", "Base de la carpeta",
       "Plantilla base \"D:\\Informes\\CARPETA.FR3\" leída del archivo " + folder + "/carpeta.fr3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    const std::string child = "Hija de " + std::string(c.parent);
    AddTemplate(c.type, child, ChildOf(c.parent));
    // The file of the folder is the last resort: a row of the same name wins.
    if (std::string(c.marker) == "Base de la carpeta") Execute("DELETE FROM SISTEMACFGDOCUMENTOS WHERE NOMBRE = 'Carpeta'");
    log_.clear();
    // state_ is reset on each case and the folder set, but the resolver searches the folder only
    // when no row matches.
    state_ = RunState{};
    state_.TemplatesFolder = folder;
    const TDocumentoCargado result = Load(c.type, child);
    EXPECT_TRUE(result.Cargado);
    EXPECT_EQ(state_.ResultCode, 0);
    EXPECT_EQ(LoadedMarker(), c.marker);
    ASSERT_NE(report_.FindObject("Hija"), nullptr);
    // Each parent lookup logs exactly one source line, naming either the row's type and name or
    // the file path.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), c.line), 1) << ::testing::PrintToString(log_);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(TemplateLoadingTest, AnInheritedTemplateWhoseParentIsNowhereIsNotLoaded) {
  // No row is named Falta and no such file exists in the temp folder, so the resolver returns
  // nullopt and the load fails with the message below.
  AddTemplate(8, "Hija", ChildOf("C:\\Plantillas\\Falta.fr3"));
  state_.TemplatesFolder = ::testing::TempDir();
  const TDocumentoCargado result = Load(8, "Hija");
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(state_.ResultCode, 1);
  EXPECT_THAT(log_, ::testing::Contains("Plantilla no válida: la plantilla hereda de \"C:\\Plantillas\\Falta.fr3\", una "
                                        "plantilla base que no está disponible; guárdela completa desde el diseñador"));
}

}  // namespace
}  // namespace documents
