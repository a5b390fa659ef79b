/*
 * Tests ParseRenderArguments by splitting a command line at spaces and checking either the fields
 * it fills or the exact UsageError message it throws. Each table row is one command line.
 * SCOPED_TRACE tags any failing expectation with that line, so one loop covers every case.
 */
#include "render_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace render {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Splits with stream extraction, so there is no quoting and an argument can never hold a space. An
// empty line gives no words, which is how the first refusal case passes zero arguments.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The rows check several rules. Extensions are matched without regard to case (A.PNG, a.JPEG), and
// a dot in a folder name is not taken for the extension. Both ends of the dpi range, 36 and 1200,
// are accepted. With repeated --rows, the last bare N wins and named ones gather by name. After
// --database, every word is kept verbatim.
TEST(RenderOptionsTest, ReadsOutputsRowsResolutionAndTheDocumentsParameters) {
  struct Case {
    const char* line;
    OutputKind kind;
    int rows;
    std::map<std::string, int> dataset_rows;
    int dpi;  // 0: none given
    const char* ini;
    std::vector<std::string> run_parameters;
  };
  const Case cases[] = {
      {"a.fr3 -o a.pdf", OutputKind::kPdf, 3, {}, 0, "", {}},
      {"a.fr3 -o A.PNG --dpi 150", OutputKind::kPng, 3, {}, 150, "", {}},
      {"a.fr3 --output dir.v2/a.JPEG --dpi 36", OutputKind::kJpeg, 3, {}, 36, "", {}},
      {"a.fr3 -o a.jpg --dpi 1200", OutputKind::kJpeg, 3, {}, 1200, "", {}},
      {"a.fr3 -o a.prn", OutputKind::kDotMatrix, 3, {}, 0, "", {}},
      {"a.fr3 --print Por_defecto", OutputKind::kNone, 3, {}, 0, "", {}},
      {"a.fr3 -o a.pdf --rows 7", OutputKind::kPdf, 7, {}, 0, "", {}},
      {"a.fr3 -o a.pdf --rows Lineas=120 --rows 0 --rows Cabecera=1", OutputKind::kPdf, 0,
       {{"Cabecera", 1}, {"Lineas", 120}}, 0, "", {}},
      {"a.fr3 -o a.pdf --rows Lineas=100000", OutputKind::kPdf, 3, {{"Lineas", 100000}}, 0, "", {}},
      // Everything after the INI file is pelprint's, even what looks like the tool's own.
      {"a.fr3 -o a.pdf --database p.ini -tipodoc ctAlbaranVenta -empresa 1000001 -albaran 1 --rows 2",
       OutputKind::kPdf, 3, {}, 0, "p.ini",
       {"-tipodoc", "ctAlbaranVenta", "-empresa", "1000001", "-albaran", "1", "--rows", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const RenderOptions options = ParseRenderArguments(Words(c.line));
    EXPECT_EQ(options.template_file, "a.fr3");
    EXPECT_EQ(options.output_kind, c.kind);
    EXPECT_EQ(options.rows, c.rows);
    EXPECT_EQ(options.dataset_rows, c.dataset_rows);
    // value_or(0) maps an absent dpi to the table's 0.
    EXPECT_EQ(options.dpi.value_or(0), c.dpi);
    EXPECT_EQ(options.database_ini, c.ini);
    EXPECT_EQ(options.run_parameters, c.run_parameters);
  }
}

// Each message is matched whole with StrEq, so any change of wording in the parser must be made
// here too. The cases sit just past each limit: 100001 rows, and 2147483648, which is beyond int
// yet still gives the limit message rather than a format one. Also dpi 35 and 1201, a fractional
// dpi, a --now value with X for the T separator, and each of --data and --rows next to --database.
TEST(RenderOptionsTest, RefusesWhatItCannotRun) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The first case is the empty line: no arguments at all, so no template.
  const Case cases[] = {
      {"", "falta la plantilla"},
      {"a.fr3", "falta la salida: -o SALIDA o --print COLA"},
      {"a.fr3 b.fr3 -o a.pdf", "sobra el argumento \"b.fr3\""},
      {"a.fr3 -o a.pdf --colour", "opción desconocida \"--colour\""},
      {"a.fr3 -o", "falta el valor de -o"},
      {"a.fr3 -o a.gif", "la salida \"a.gif\" no tiene una extensión conocida: se admiten .pdf, .jpg, .jpeg, .png y .prn"},
      {"a.fr3 -o informe", "la salida \"informe\" no tiene una extensión conocida: se admiten .pdf, .jpg, .jpeg, .png y .prn"},
      {"a.fr3 -o v1.0/informe", "la salida \"v1.0/informe\" no tiene una extensión conocida: se admiten .pdf, .jpg, .jpeg, .png y .prn"},
      {"a.fr3 -o a.pdf --rows tres", "--rows espera N o CONJUNTO=N, con N un número de filas: \"tres\""},
      {"a.fr3 -o a.pdf --rows -1", "--rows espera N o CONJUNTO=N, con N un número de filas: \"-1\""},
      {"a.fr3 -o a.pdf --rows =4", "--rows espera N o CONJUNTO=N, con N un número de filas: \"=4\""},
      {"a.fr3 -o a.pdf --rows Lineas=", "--rows espera N o CONJUNTO=N, con N un número de filas: \"Lineas=\""},
      {"a.fr3 -o a.pdf --rows Lineas=100001", "--rows admite como mucho 100000 filas"},
      {"a.fr3 -o a.pdf --rows 2147483648", "--rows admite como mucho 100000 filas"},
      {"a.fr3 -o a.png --dpi 35", "--dpi espera un número de 36 a 1200: \"35\""},
      {"a.fr3 -o a.png --dpi 1201", "--dpi espera un número de 36 a 1200: \"1201\""},
      {"a.fr3 -o a.png --dpi 150.5", "--dpi espera un número de 36 a 1200: \"150.5\""},
      {"a.fr3 -o a.pdf --dpi 150", "--dpi solo vale para una salida .jpg, .jpeg o .png"},
      {"a.fr3 -o a.pdf --now 2024-02-30X10:00:00", "--now espera AAAA-MM-DDTHH:MM:SS: \"2024-02-30X10:00:00\""},
      {"a.fr3 -o a.pdf --data d.json --database p.ini -tipodoc ctAlbaranVenta",
       "--data y --rows no valen con --database: los datos son los del documento"},
      {"a.fr3 -o a.pdf --rows 5 --database p.ini -tipodoc ctAlbaranVenta",
       "--data y --rows no valen con --database: los datos son los del documento"},
      {"a.fr3 -o a.pdf --database p.ini",
       "--database espera, tras el archivo INI, los parámetros de pelprint (-tipodoc ...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The call is wrapped in a lambda because ThrowsMessage needs a callable. It checks both that
    // the exception is a UsageError and that its text is the expected one.
    EXPECT_THAT([&] { ParseRenderArguments(Words(c.line)); }, ThrowsMessage<UsageError>(StrEq(c.message)));
  }
}

}  // namespace
}  // namespace render
