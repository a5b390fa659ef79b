// Runs the pelprint-render executable as template designers do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Result {
  int exit_code = -1;  // -1: killed by a signal
  int signal = 0;
  std::string output;  // standard output and error
};

Result RunCommand(const std::string& command) {
  Result result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

Result Render(const std::string& arguments) { return RunCommand(std::string(PELPRINT_RENDER) + " " + arguments); }

// A delivery note: a title with the customer, a line per article with its
// amount, and a page footer.
constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="2024.2.8" ReportOptions.Name="Albarán de prueba">
  <Datasets>
    <item DataSetName="Cabecera"/>
    <item DataSetName="Lineas"/>
  </Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="Titulo" Left="0" Top="18,89765" Width="718,1107" Height="60">
      <TfrxMemoView Name="Cliente" Left="0" Top="0" Width="400" Height="20" Font.Name="Tahoma" Font.Height="-13" Text="Cliente: [Cabecera.&#34;CLIENTE&#34;]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="Detalle" Left="0" Top="120" Width="718,1107" Height="20" DataSetName="Lineas">
      <TfrxMemoView Name="Articulo" Left="0" Top="0" Width="300" Height="20" Text="[Lineas.&#34;ARTICULO&#34;]"/>
      <TfrxMemoView Name="Importe" Left="300" Top="0" Width="100" Height="20" HAlign="haRight" Text="[Lineas.&#34;IMPORTE&#34;]"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="Pie" Left="0" Top="200" Width="718,1107" Height="20">
      <TfrxMemoView Name="Paginas" Left="0" Top="0" Width="300" Height="20" Text="Página [Page#] de [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";

class PelprintRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pelprint_render_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "albaran.fr3") << kTemplate;
    std::ofstream(dir_ / "datos.json") << R"({
      "Cabecera": [{"CLIENTE": "Ferretería Núñez"}],
      "Lineas": [{"ARTICULO": "Tornillo M8", "IMPORTE": 12.5}, {"ARTICULO": "Arandela", "IMPORTE": 3}]
    })";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(PelprintRenderTest, RendersATemplateWithDataToPdf) {
  const fs::path pdf = dir_ / "albaran.pdf";
  const Result result = Render(Quote(dir_ / "albaran.fr3") + " -o " + Quote(pdf) + " --data " +
                               Quote(dir_ / "datos.json"));
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // Designers learn which fonts did not print as designed.
  EXPECT_THAT(result.output, HasSubstr("Fuente \"Tahoma\" sustituida por \"DejaVu Sans\""));
  EXPECT_THAT(result.output, HasSubstr("Fuente \"Arial\" sustituida por \"Liberation Sans\""));
  const std::string text = RunCommand("pdftotext -layout " + Quote(pdf) + " -").output;
  EXPECT_THAT(text, HasSubstr("Cliente: Ferretería Núñez"));
  EXPECT_THAT(text, HasSubstr("Tornillo M8"));
  EXPECT_THAT(text, HasSubstr("Arandela"));
  EXPECT_THAT(text, HasSubstr("Página 1 de 1"));
  EXPECT_THAT(RunCommand("pdfinfo " + Quote(pdf)).output, HasSubstr("Albarán de prueba"));
}

TEST_F(PelprintRenderTest, RendersWithSyntheticRowsAndToJpeg) {
  const fs::path jpg = dir_ / "albaran.jpg";
  const Result result = Render(Quote(dir_ / "albaran.fr3") + " -o " + Quote(jpg) + " --rows 4");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  std::ifstream in(jpg, std::ios::binary);
  std::string head(2, '\0');
  in.read(head.data(), 2);
  EXPECT_EQ(head, "\xFF\xD8");
}

TEST_F(PelprintRenderTest, FailuresExitNonZeroWithAClearMessage) {
  std::ofstream(dir_ / "roto.fr3") << "<TfrxReport><TfrxReportPage";
  std::ofstream(dir_ / "roto.json") << "{";
  struct Case {
    std::string arguments;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"", 2, "uso: pelprint-render PLANTILLA [-o SALIDA.pdf|SALIDA.jpg|SALIDA.prn]"},
      {Quote(dir_ / "albaran.fr3"), 2, "uso: "},
      {Quote(dir_ / "albaran.fr3") + " -o x.pdf --rows tres", 2, "uso: "},
      {Quote(dir_ / "falta.fr3") + " -o " + Quote(dir_ / "x.pdf"), 1,
       "pelprint-render: No se puede leer el archivo"},
      {Quote(dir_ / "roto.fr3") + " -o " + Quote(dir_ / "x.pdf"), 1, "pelprint-render: Plantilla no válida"},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "x.pdf") + " --data " + Quote(dir_ / "roto.json"), 1,
       "pelprint-render: Datos JSON no válidos"},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "no" / "x.pdf"), 1,
       "pelprint-render: No se puede escribir el archivo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result result = Render(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_THAT(result.output, HasSubstr(c.message));
  }
}

// Every real template in the shared sample folder loads or is refused with
// a message, and none crashes or hangs while laid out with synthetic rows.
TEST(PelprintRenderSamplesTest, EverySampleRendersOrIsRefusedClearly) {
  const fs::path samples = fs::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no sample folder at " << samples;
  const fs::path out = fs::temp_directory_path() / ("pelprint_render_samples_" + std::to_string(::getpid()));
  fs::create_directories(out);
  int rendered = 0, refused = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(samples)) {
    if (entry.path().extension() != ".fr3") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path pdf = out / (entry.path().stem().string() + ".pdf");
    const Result result = RunCommand("timeout 120 " + std::string(PELPRINT_RENDER) + " " + Quote(entry.path()) +
                                     " -o " + Quote(pdf));
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.exit_code << " " << result.output;
    if (result.exit_code == 0) {
      ++rendered;
      EXPECT_THAT(RunCommand("qpdf --check " + Quote(pdf)).output, HasSubstr("No syntax or stream encoding errors"));
    } else {
      ++refused;
      EXPECT_THAT(result.output, HasSubstr("pelprint-render: ")) << result.output;
    }
    std::cout << (result.exit_code == 0 ? "rendered  " : "refused   ") << entry.path().filename().string() << ": "
              << result.output.substr(0, result.output.find_last_not_of('\n') + 1).substr(0, 300) << "\n";
  }
  std::cout << rendered << " rendered, " << refused << " refused\n";
  fs::remove_all(out);
}

}  // namespace

namespace {

// A dot-matrix ticket with a date in long format, money and a variable the
// program sets at run time, used in arithmetic.
constexpr const char* kTicket = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport DotMatrixReport="True" ReportOptions.Name="Ticket">
  <TfrxDMPPage Name="Page1" PaperWidth="101,6" PaperHeight="50" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxReportTitle Name="T" Left="0" Top="0" Width="384" Height="51">
      <TfrxDMPMemoView Name="Fecha" Left="0" Top="0" Width="384" Height="17" Text="[FormatDateTime('d mmmm yyyy', Date)]"/>
      <TfrxDMPMemoView Name="Total" Left="0" Top="17" Width="384" Height="17" Text="[FormatFloat('#,##0.00', 1234.5)]"/>
      <TfrxDMPMemoView Name="Doble" Left="0" Top="34" Width="384" Height="17" Text="[Unidades * 2]"/>
    </TfrxReportTitle>
  </TfrxDMPPage>
</TfrxReport>
)";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PelprintRenderTest, PrinterBytesInEachLocaleWithNumericStandIns) {
  std::ofstream(dir_ / "ticket.fr3") << kTicket;
  struct Case {
    const char* locale;
    std::string date, money;
  };
  const Case cases[] = {{"es_ES", "31 enero 2024", "1.234,50"}, {"pt_BR", "31 janeiro 2024", "1.234,50"},
                        {"en_US", "31 January 2024", "1,234.50"}};
  for (const Case& c : cases) {
    const fs::path out = dir_ / (std::string(c.locale) + ".prn");
    const Result result = Render(Quote(dir_ / "ticket.fr3") + " -o " + Quote(out) +
                                 " --now 2024-01-31T10:00:00 --locale " + c.locale);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // "Unidades" is used in arithmetic: its stand-in is a number, so 1 * 2.
    EXPECT_EQ(ReadBytes(out), "\x1b@" + c.date + "\r\n" + c.money + "\r\n2\r\n\f") << c.locale;
  }
}

}  // namespace
