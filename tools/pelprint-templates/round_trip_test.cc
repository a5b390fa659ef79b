// The designer's round trip on a copy of the demo database: a delivery
// note's template taken out with pelprint-templates, a text changed,
// previewed with the document's own data by pelprint-render --database,
// put back, and printed by the next pelprint run with the changed text.
// The database is built once with demo/setup.sh from this build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/testing/installation.h"

namespace {

namespace fs = std::filesystem;
using app::testing::ReadFile;
using app::testing::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& scratch) {
  const pid_t pid = app::testing::Start(program, args, scratch + "/so", scratch + "/se",
                                        {{"CUPS_SERVER", "/nonexistent/pelprint-test.sock"}});
  RunResult result;
  result.exit_code = app::testing::Wait(pid);
  result.out = ReadFile(scratch + "/so");
  result.err = ReadFile(scratch + "/se");
  return result;
}

std::string PdfPages(const std::string& pdf) {
  const std::string info = pdf + ".info";
  if (std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()) != 0) return "";
  const std::string text = ReadFile(info);
  const size_t at = text.find("Pages:");
  if (at == std::string::npos) return "";
  return text.substr(text.find_first_not_of(' ', at + 6), text.find('\n', at) - text.find_first_not_of(' ', at + 6));
}

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = (fs::temp_directory_path() / ("pelprint_round_trip_" + std::to_string(::getpid()))).string();
    fs::remove_all(demo_);
    const std::string command = "bash '" + std::string(PELPRINT_SOURCE_DIR) + "/demo/setup.sh' '" + demo_ + "' '" +
                                PELPRINT_BINARY_DIR + "' >'" + demo_ + ".setup.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(demo_ + ".setup.log");
    // The designer's copy of the tool sits beside the program and its INI file.
    fs::copy_file(PELPRINT_TEMPLATES, app() + "/pelprint-templates");
    fs::create_directories(work());
  }
  void TearDown() override {
    fs::remove_all(demo_);
    fs::remove(demo_ + ".setup.log");
  }

  std::string app() const { return demo_ + "/app"; }
  std::string work() const { return demo_ + "/plantillas"; }
  RunResult Templates(const std::vector<std::string>& args) const {
    return RunProgram(app() + "/pelprint-templates", args, demo_);
  }

  std::string demo_;
};

const std::vector<std::string> kDeliveryNote{"-tipodoc", "ctAlbaranVenta", "-empresa", "1000001", "-usuario", "demo",
                                             "-delegacion", "1", "-tipofacturacion", "1", "-cliente", "430001",
                                             "-albaran", "1"};

TEST_F(RoundTripTest, ChangedTemplateIsPreviewedWithTheDocumentsDataStoredAndPrinted) {
  RunResult r = Templates({"list"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("TIPO\tNOMBRE\tBYTES\tMATRICIAL\tCOPIAS\n"));
  const std::string original = ReadFile(std::string(PELPRINT_SOURCE_DIR) + "/demo/templates/albaran-valorado.fr3");
  EXPECT_THAT(r.out, HasSubstr("\n8\tAlbarán valorado\t" + std::to_string(original.size()) + "\t0\t1\n"));

  const std::string file = work() + "/albaran.fr3";
  r = Templates({"get", "ctAlbaranVenta", "Albarán valorado", file});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(file), original);
  r = Templates({"get", "8", "Albarán valorado", file});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pelprint-templates: El archivo \"" + file + "\" ya existe: no se sobrescribe\n");

  std::string changed = original;
  const size_t at = changed.find("Text=\"CLIENTE\"");
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, 14, "Text=\"DESTINATARIO REVISADO\"");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;

  // The preview: the template being edited with the delivery note's data.
  const std::string preview = work() + "/vista.pdf";
  std::vector<std::string> args{file, "-o", preview, "--database", app() + "/pelprint.ini"};
  args.insert(args.end(), kDeliveryNote.begin(), kDeliveryNote.end());
  r = RunProgram(PELPRINT_RENDER, args, demo_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string preview_text = app::testing::PdfText(preview);
  EXPECT_THAT(preview_text, HasSubstr("DESTINATARIO REVISADO"));
  EXPECT_THAT(preview_text, HasSubstr("Distribuciones Almenara"));
  EXPECT_THAT(preview_text, HasSubstr("430001"));

  // A document pelprint does not produce, and a connection that fails, are
  // said as such.
  r = RunProgram(PELPRINT_RENDER, {file, "-o", preview, "--database", app() + "/pelprint.ini", "-tipodoc", "ctNada"},
                 demo_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pelprint-render: pelprint no produce documentos del tipo \"ctNada\"\n");
  r = RunProgram(PELPRINT_RENDER, {file, "-o", preview, "--database", work() + "/falta.ini", "-tipodoc", "ctAlbaranVenta"},
                 demo_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pelprint-render: No se puede leer el archivo de configuración \"" + work() + "/falta.ini\"\n");

  std::ofstream(work() + "/roto.fr3", std::ios::binary) << "<TfrxReport><TfrxReportPage";
  args[0] = work() + "/roto.fr3";
  r = RunProgram(PELPRINT_RENDER, args, demo_);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "pelprint-render: Plantilla no válida: XML mal formado en la posición 26 (etiqueta de apertura mal formada)\n");

  // Before it is stored the program still prints the old text.
  std::vector<std::string> run = kDeliveryNote;
  run.insert(run.end(), {"-filename", "antes.pdf"});
  r = RunProgram(app() + "/pelprint", run, demo_);
  ASSERT_EQ(r.out, "0\r\n") << r.err;
  const std::string before_text = app::testing::PdfText(demo_ + "/documentos/antes.pdf");
  EXPECT_THAT(before_text, Not(HasSubstr("DESTINATARIO REVISADO")));
  EXPECT_THAT(before_text, HasSubstr("CLIENTE"));

  // A file the engine cannot load is refused and changes nothing.
  r = Templates({"put", "ctAlbaranVenta", "Albarán valorado", work() + "/roto.fr3"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pelprint-templates: El motor de informes no puede cargar \"" + work() +
                       "/roto.fr3\": Plantilla no válida: XML mal formado en la posición 26 (etiqueta de apertura "
                       "mal formada); no se guarda\n");

  r = Templates({"put", "ctAlbaranVenta", "Albarán valorado", file});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string backup = work() + "/Albarán valorado.anterior.fr3";
  EXPECT_EQ(r.out, "plantilla \"Albarán valorado\" del tipo 8 sustituida (" + std::to_string(changed.size()) +
                       " bytes)\ncopia de la anterior: " + backup + "\n");
  EXPECT_EQ(ReadFile(backup), original);

  run = kDeliveryNote;
  run.insert(run.end(), {"-filename", "despues.pdf"});
  r = RunProgram(app() + "/pelprint", run, demo_);
  ASSERT_EQ(r.out, "0\r\n") << r.err;
  const std::string after = demo_ + "/documentos/despues.pdf";
  const std::string after_text = app::testing::PdfText(after);
  EXPECT_THAT(after_text, HasSubstr("DESTINATARIO REVISADO"));
  // The preview was the document the program now prints: the same pages,
  // copies included, and the same text.
  EXPECT_EQ(PdfPages(preview), PdfPages(after));
  EXPECT_EQ(PdfPages(after), "2");
  EXPECT_EQ(preview_text, after_text);
}

}  // namespace
