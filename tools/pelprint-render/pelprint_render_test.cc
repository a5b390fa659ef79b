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
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The outcome of one shell command: exit_code holds the status only when the process exited
// normally, and signal the terminating signal otherwise, so a crash shows as exit_code -1 with a
// nonzero signal.
struct Result {
  int exit_code = -1;  // -1: killed by a signal
  int signal = 0;
  std::string output;  // standard output and error
};

// Standard error is merged into standard output, and the pipe is read to its end before pclose
// waits for the child; when popen itself fails the result keeps exit_code -1, signal 0 and no
// output.
Result RunCommand(const std::string& command) {
  Result result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  // Read in 4096-byte chunks; fread returning 0, at end of stream or on error, ends the loop.
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  // pclose returns the child's wait status, decoded with the wait macros below.
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Single quotes make the shell pass a path with spaces or accented letters as one argument.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Each test runs the tool as its own process via the PELPRINT_RENDER command, so exit codes and
// messages are checked as a designer sees them.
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

// Gives each test a scratch folder holding the delivery-note template and a matching data file,
// and deletes it afterwards.
class PelprintRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so concurrent runs and the tests of
    // one run never share files.
    dir_ = fs::temp_directory_path() /
           ("pelprint_render_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that stopped before TearDown, so stale outputs cannot
    // make a test pass.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "albaran.fr3") << kTemplate;
    // One header row and two lines, IMPORTE given once as a decimal and once as an integer, so
    // both JSON number kinds reach the report.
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
  // Real data and PDF output: the PDF must carry the file's values, not made-up ones.
  const Result result = Render(Quote(dir_ / "albaran.fr3") + " -o " + Quote(pdf) + " --data " +
                               Quote(dir_ / "datos.json"));
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // Designers learn which fonts did not print as designed.
  EXPECT_THAT(result.output, HasSubstr("Fuente \"Tahoma\" sustituida por \"DejaVu Sans\""));
  EXPECT_THAT(result.output, HasSubstr("Fuente \"Arial\" sustituida por \"Liberation Sans\""));
  // pdftotext writes the PDF's text to standard output ("-"), with -layout keeping the page's
  // physical layout.
  const std::string text = RunCommand("pdftotext -layout " + Quote(pdf) + " -").output;
  EXPECT_THAT(text, HasSubstr("Cliente: Ferretería Núñez"));
  EXPECT_THAT(text, HasSubstr("Tornillo M8"));
  EXPECT_THAT(text, HasSubstr("Arandela"));
  // Two lines fit one page, so the footer proves the total page count was resolved.
  EXPECT_THAT(text, HasSubstr("Página 1 de 1"));
  // pdfinfo must show the template's ReportOptions.Name among the PDF's metadata.
  EXPECT_THAT(RunCommand("pdfinfo " + Quote(pdf)).output, HasSubstr("Albarán de prueba"));
}

// A template that brings its own query prints the data file's rows of that
// name, and the script's host variable nobody sets gets a stand-in of the
// kind the script compares it with.
TEST_F(PelprintRenderTest, TemplateQueriesTakeTheirRowsByNameAndScriptVariablesGetStandIns) {
  // The script fills Memo1 from the query's NOMBRE only when HOMOLOGACAO equals 1, and nothing in
  // the template defines that variable.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\""
         "procedure MDOnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;"
         "  if &#60;HOMOLOGACAO&#62; = 1 then Memo1.Text := 'Prueba ' + qCli.FieldByName('NOMBRE').AsString&#13;&#10;"
         "  else Memo1.Text := 'Real';&#13;&#10;end;&#13;&#10;begin end.\">"
         "<TfrxDataPage Name=\"Data\"><TfrxDataQuery Name=\"qCli\" UserName=\"qCli\" "
         "SQL.Text=\"select NOMBRE from CLIENTES\"/></TfrxDataPage>"
         "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MD\" Top=\"10\" Height=\"20\" "
         "DataSetName=\"qCli\" OnBeforePrint=\"MDOnBeforePrint\">"
         "<TfrxMemoView Name=\"Memo1\" Width=\"400\" Height=\"20\" Text=\"-\"/></TfrxMasterData>"
         "</TfrxReportPage></TfrxReport>";
  std::ofstream(dir_ / "consulta.fr3") << xml;
  std::string fixed = xml;
  // 25 is the length of "&#60;HOMOLOGACAO&#62; = 1", so fija.fr3 is the same template with the
  // condition replaced by True and no variable left to resolve.
  fixed.replace(fixed.find("&#60;HOMOLOGACAO&#62; = 1"), 25, "True");
  std::ofstream(dir_ / "fija.fr3") << fixed;
  // The list is named after the query component qCli, the name the query source looks rows up by.
  std::ofstream(dir_ / "clientes.json") << R"({"qCli": [{"NOMBRE": "Bazar Luna"}, {"NOMBRE": "Sol"}]})";
  const fs::path pdf = dir_ / "consulta.pdf";
  Result result = Render(Quote(dir_ / "consulta.fr3") + " -o " + Quote(pdf) + " --data " + Quote(dir_ / "clientes.json"));
  // With real data a variable nobody set stays an error.
  EXPECT_NE(result.exit_code, 0);
  EXPECT_THAT(result.output, HasSubstr("Error en el script, línea 3: variable desconocida <HOMOLOGACAO>"));
  // With the condition fixed, real data runs the query over the file's two customers and both take
  // the "Prueba" branch.
  result = Render(Quote(dir_ / "fija.fr3") + " -o " + Quote(pdf) + " --data " + Quote(dir_ / "clientes.json"));
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(RunCommand("pdftotext -layout " + Quote(pdf) + " -").output,
              AllOf(HasSubstr("Prueba Bazar Luna"), HasSubstr("Prueba Sol")));
  result = Render(Quote(dir_ / "consulta.fr3") + " -o " + Quote(pdf));
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_THAT(result.output,
              HasSubstr("la variable \"HOMOLOGACAO\" no tiene valor: se imprime un valor de muestra"));
  const std::string text = RunCommand("pdftotext -layout " + Quote(pdf) + " -").output;
  EXPECT_THAT(text, HasSubstr("Prueba NOMBRE 1"));
  EXPECT_THAT(text, HasSubstr("Prueba NOMBRE 3"));
}

TEST_F(PelprintRenderTest, RendersWithSyntheticRowsAndToJpeg) {
  const fs::path jpg = dir_ / "albaran.jpg";
  // Four made-up rows per dataset, written as a JPEG.
  const Result result = Render(Quote(dir_ / "albaran.fr3") + " -o " + Quote(jpg) + " --rows 4");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  std::ifstream in(jpg, std::ios::binary);
  std::string head(2, '\0');
  in.read(head.data(), 2);
  // Every JPEG file starts with the bytes FF D8, so this checks that the .jpg extension chose the
  // exporter, not what the pixels show.
  EXPECT_EQ(head, "\xFF\xD8");
}

// --rows NAME=N fills one dataset with its own count (the header keeps
// one row, the lines fill pages); PNG pages come at the resolution asked.
TEST_F(PelprintRenderTest, RowsPerDatasetAndPngPagesAtTheResolutionAsked) {
  const fs::path pdf = dir_ / "largo.pdf";
  // --rows 1 sets the default for every dataset and lineas=120 overrides it for Lineas despite the
  // different letter case.
  Result result = Render(Quote(dir_ / "albaran.fr3") + " -o " + Quote(pdf) + " --rows 1 --rows lineas=120");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string text = RunCommand("pdftotext -layout " + Quote(pdf) + " -").output;
  EXPECT_THAT(text, HasSubstr("CLIENTE 1"));
  // Cabecera has a single row, so only one customer is printed.
  EXPECT_THAT(text, Not(HasSubstr("CLIENTE 2")));
  EXPECT_THAT(text, HasSubstr("ARTICULO 120"));
  // 120 lines of 20 pixels do not fit one A4 page; the test pins the total at three.
  EXPECT_THAT(RunCommand("pdfinfo " + Quote(pdf)).output, ::testing::ContainsRegex("Pages: +3"));

  const fs::path png = dir_ / "albaran.png";
  // No --rows here, so the default three rows fit one A4 page, rendered at 150 dpi.
  result = Render(Quote(dir_ / "albaran.fr3") + " -o " + Quote(png) + " --dpi 150");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // A4 is 210 by 297 mm; at 150 dpi that is 210 / 25.4 * 150 = 1240 by 297 / 25.4 * 150 = 1754
  // pixels, rounded.
  EXPECT_THAT(RunCommand("file " + Quote(png)).output, HasSubstr("PNG image data, 1240 x 1754"));
}

TEST_F(PelprintRenderTest, FailuresExitNonZeroWithAClearMessage) {
  // A template cut off inside a tag and a JSON object never closed, to reach the parsers' error
  // paths.
  std::ofstream(dir_ / "roto.fr3") << "<TfrxReport><TfrxReportPage";
  std::ofstream(dir_ / "roto.json") << "{";
  struct Case {
    std::string arguments;
    int exit_code;
    const char* message;
  };
  // Exit code 2 is for command lines the parser refuses, with the usage appended; 1 is for
  // failures found after parsing, such as an unknown --rows dataset, which can only be checked
  // once the template is loaded.
  const Case cases[] = {
      {"", 2, "pelprint-render: falta la plantilla\nuso: pelprint-render PLANTILLA [-o SALIDA.pdf|.jpg|.png|.prn]"},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "x.gif"), 2,
       "no tiene una extensión conocida: se admiten .pdf, .jpg, .jpeg, .png y .prn\nuso: "},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "x.pdf") + " --rows Lineaz=4", 1,
       "pelprint-render: La plantilla no usa el conjunto de datos \"Lineaz\" (--rows); usa: Cabecera, Lineas\n"},
      {Quote(dir_ / "albaran.fr3"), 2, "uso: "},
      {Quote(dir_ / "albaran.fr3") + " -o x.pdf --rows tres", 2, "uso: "},
      {Quote(dir_ / "albaran.fr3") + " -o x.pdf --rows 2147483647", 2,
       "pelprint-render: --rows admite como mucho 100000 filas\nuso: "},
      {Quote(dir_ / "falta.fr3") + " -o " + Quote(dir_ / "x.pdf"), 1,
       "pelprint-render: No se puede leer el archivo"},
      {Quote(dir_ / "roto.fr3") + " -o " + Quote(dir_ / "x.pdf"), 1, "pelprint-render: Plantilla no válida"},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "x.pdf") + " --data " + Quote(dir_ / "roto.json"), 1,
       "pelprint-render: Datos JSON no válidos"},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "no" / "x.pdf"), 1,
       "pelprint-render: No se puede escribir el archivo"},
      {Quote(dir_ / "albaran.fr3") + " -o " + Quote(dir_ / "x.pdf") + " --locale xx_YY", 2,
       "pelprint-render: configuración regional desconocida \"xx_YY\"; se conocen: es_ES, ca_ES, en_US, en_GB, "
       "fr_FR, de_DE, it_IT, pt_PT, pt_BR, ru_RU\n"},
  };
  for (const Case& c : cases) {
    // Labels any failure in this iteration with its arguments, since every case shares one loop.
    SCOPED_TRACE(c.arguments);
    const Result result = Render(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_THAT(result.output, HasSubstr(c.message));
  }
}

// A label: an EAN-13 and a Code 128 C of the article's fields, a QR code
// with the text it was designed with, a check box and a gradient strip.
constexpr const char* kLabelTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.4.1">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="Etiqueta" Left="0" Top="20" Width="718" Height="240" DataSetName="Articulos">
      <TfrxBarCodeView Name="Ean" Left="10" Top="10" Width="220" Height="80" BarType="bcCodeEAN13" DataSetName="Articulos" DataField="EAN" Zoom="2"/>
      <TfrxBarCodeView Name="Envio" Left="300" Top="10" Width="300" Height="80" BarType="bcCode128C" Expression="&#60;Articulos.&#34;ENVIO&#34;&#62;" ShowText="False" Zoom="2"/>
      <TfrxBarcode2DView Name="Qr" Left="10" Top="110" Width="120" Height="120" BarType="bcCodeQR" BarProperties.PixelSize="4" HexData="48006F006C0061002000F100"/>
      <TfrxCheckBoxView Name="Pagado" Left="300" Top="110" Width="40" Height="40" DataSetName="Articulos" DataField="PAGADO" CheckStyle="csCross" CheckColor="255"/>
      <TfrxGradientView Name="Franja" Left="400" Top="110" Width="300" Height="40" BeginColor="255" EndColor="16711680" Style="gsHorizontal"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// The RGB pixels of a binary PPM ("P6") file.
struct Ppm {
  int width = 0, height = 0;
  std::string pixels;
  // Reads the text header (magic, width, height, maximum) with >>, then get() takes the single
  // whitespace byte ending it, so the raster read next starts at its first byte; the read assumes
  // one byte per colour sample.
  explicit Ppm(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> width >> height >> max;
    in.get();
    pixels.resize(static_cast<size_t>(width) * height * 3);
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  }
  // Red, green and blue at (x, y).
  std::array<int, 3> At(int x, int y) const {
    // Pixels are stored row by row, three bytes each: (2, 1) in a 10-pixel-wide image starts at (1
    // * 10 + 2) * 3 = 36.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
            static_cast<unsigned char>(pixels[i + 2])};
  }
};

TEST_F(PelprintRenderTest, SyntheticRowsPrintRealCodesChecksAndGradients) {
  std::ofstream(dir_ / "etiqueta.fr3") << kLabelTemplate;
  const fs::path pdf = dir_ / "etiqueta.pdf";
  const Result result = Render(Quote(dir_ / "etiqueta.fr3") + " -o " + Quote(pdf) + " --rows 2");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // These views must render without the tool printing any warning.
  EXPECT_THAT(result.output, ::testing::Not(HasSubstr("aviso")));

  // Rasterizes only the first page at 150 dpi; pdftoppm names the file page-1.ppm after the prefix
  // given.
  RunCommand("pdftoppm -r 150 -f 1 -l 1 " + Quote(pdf) + " " + Quote(dir_ / "page"));
  const fs::path page = dir_ / "page-1.ppm";
  // zbarimg prints one decoded code per line as TYPE:DATA; its standard error is dropped so only
  // codes reach the set.
  std::istringstream decoded(RunCommand("zbarimg -q --nodbus " + Quote(page) + " 2>/dev/null").output);
  std::set<std::string> codes;  // zbarimg may report a code found twice once
  // The set also sorts the lines, which is why ElementsAre lists CODE-128 before EAN-13 before
  // QR-Code.
  for (std::string line; std::getline(decoded, line);) codes.insert(line);
  // EAN-13 stand-ins are 12 digits; the code adds the check digit.
  EXPECT_THAT(codes, ::testing::ElementsAre("CODE-128:100000000001", "CODE-128:100000000002",
                                            "EAN-13:8412340000015", "EAN-13:8412340000022",
                                            "QR-Code:Hola \xC3\xB1"));

  // The first label's band starts at the top margin (10 mm); 150 dpi is
  // 1.5625 pixels per layout pixel.
  const Ppm image(page);
  // Maps a layout position to the image pixel under it, at 150 / 96 = 1.5625 pixels each.
  const auto at = [&](double x, double y) { return image.At(static_cast<int>(x * 1.5625), static_cast<int>(y * 1.5625)); };
  // 10 mm at 96 pixels per inch is 10 / 25.4 * 96 = 37.8 layout pixels on both axes.
  const double left = 37.8, top = 37.8;
  // Pagado spans x 300 to 340 and y 110 to 150, so (320, 130) is its centre.
  EXPECT_EQ(at(left + 320, top + 130), (std::array<int, 3>{255, 0, 0}));  // the cross's centre, in CheckColor
  // Five pixels in from the box's left edge at mid height lies between the cross's arms, where the
  // page shows white.
  EXPECT_EQ(at(left + 305, top + 130), (std::array<int, 3>{255, 255, 255}));
  // Franja spans x 400 to 700; the samples sit 3 pixels inside each end.
  const std::array<int, 3> start = at(left + 403, top + 130), end = at(left + 697, top + 130);
  EXPECT_GT(start[0], 240);  // BeginColor red on the left...
  EXPECT_LT(start[2], 15);
  EXPECT_LT(end[0], 15);     // ...to EndColor blue on the right
  EXPECT_GT(end[2], 240);
}

// Every real template in the shared sample folder loads or is refused with
// a message, and none crashes or hangs while laid out with synthetic rows.
TEST(PelprintRenderSamplesTest, EverySampleRendersOrIsRefusedClearly) {
  // PELPRINT_SOURCE_DIR locates the sources; without the sample folder the test is skipped rather
  // than failed.
  const fs::path samples = fs::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no sample folder at " << samples;
  const fs::path out = fs::temp_directory_path() / ("pelprint_render_samples_" + std::to_string(::getpid()));
  fs::create_directories(out);
  int rendered = 0, refused = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(samples)) {
    if (entry.path().extension() != ".fr3") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path pdf = out / (entry.path().stem().string() + ".pdf");
    // timeout stops a render still running after 120 seconds and then exits with 124, which the
    // check below counts as neither success nor refusal.
    const Result result = RunCommand("timeout 120 " + std::string(PELPRINT_RENDER) + " " + Quote(entry.path()) +
                                     " -o " + Quote(pdf));
    // A crash shows as a terminating signal, never as exit code 0 or 1.
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.exit_code << " " << result.output;
    if (result.exit_code == 0) {
      ++rendered;
      // A rendered file must also pass qpdf's structural check.
      EXPECT_THAT(RunCommand("qpdf --check " + Quote(pdf)).output, HasSubstr("No syntax or stream encoding errors"));
    } else {
      ++refused;
      // A refusal must carry the tool's prefixed message, not fail silently.
      EXPECT_THAT(result.output, HasSubstr("pelprint-render: ")) << result.output;
    }
    // Logs each sample's outcome with at most 300 characters of its output, trailing newlines
    // removed.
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

// A missing file gives an empty string, so a comparison against it fails instead of throwing.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PelprintRenderTest, PrinterBytesInEachLocaleWithNumericStandIns) {
  std::ofstream(dir_ / "ticket.fr3") << kTicket;
  struct Case {
    const char* locale;
    std::string date, money;
    const char* code_page;
  };
  // The Russian date in Windows-1251, its thousands separator a no-break space.
  const Case cases[] = {{"es_ES", "31 enero 2024", "1.234,50", "WINDOWS-1252"},
                        {"pt_BR", "31 janeiro 2024", "1.234,50", "WINDOWS-1252"},
                        {"en_US", "31 January 2024", "1,234.50", "WINDOWS-1252"},
                        {"ru_RU", "31 " "\xFF\xED\xE2\xE0\xF0\xFF" " 2024", "1\xA0" "234,50", "WINDOWS-1251"}};
  for (const Case& c : cases) {
    // One output per locale, so a failing case leaves its own file.
    const fs::path out = dir_ / (std::string(c.locale) + ".prn");
    // --now fixes Date at 2024-01-31 so the long date is predictable, and --codepage picks the
    // encoding the expected bytes are written in.
    const Result result = Render(Quote(dir_ / "ticket.fr3") + " -o " + Quote(out) +
                                 " --now 2024-01-31T10:00:00 --locale " + c.locale + " --codepage " + c.code_page);
    // The bytes open with ESC @, each line ends in CR LF and the page ends with a form feed.
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // "Unidades" is used in arithmetic: its stand-in is a number, so 1 * 2.
    EXPECT_EQ(ReadBytes(out), "\x1b@" + c.date + "\r\n" + c.money + "\r\n2\r\n\f") << c.locale;
  }
}

}  // namespace
