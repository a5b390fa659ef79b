// Throughput and peak memory of the report engine on a delivery note: a
// header block, a 6-column line table, a page header with the column titles,
// a page footer with "Página X de Y" and the totals, over thousands of rows
// held in memory, exported to PDF. Beside it, in the same run, a floor
// program draws the same text with cairo and pango directly (no template,
// no layout, no measuring): the engine should reach at least half its pages
// per second, and stay under 150 MB at 10,000 rows.
//
// Each measurement runs in a child process, so that its peak resident size
// (ru_maxrss from wait4) is its own.
//
//   report_pdf_bench [ROWS...]     (default: 5000 10000)

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "report/export/exporter.h"
#include "report/testing/memory_dataset.h"
#include "report/paint/pango_text_measurer.h"
#include "report/report.h"

namespace {

// Geometry shared by the template and the floor, in px at 96 dpi.
constexpr double kPageWidth = 793.7, kPageHeight = 1122.5, kMargin = 37.8;
constexpr double kRowHeight = 22.7, kPageHeaderHeight = 56.7, kPageFooterHeight = 26.5;
constexpr double kTitleHeight = 120, kSummaryHeight = 37.8;
constexpr double kColumnLeft[6] = {0, 94.5, 378, 453.5, 548, 604.7};
constexpr double kColumnWidth[6] = {94.5, 283.5, 75.5, 94.5, 56.7, 113.4};

constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="2024.2.8" ReportOptions.Name="Albarán de entrega">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="Cabeza" Left="0" Top="0" Width="718,1" Height="56,7">
      <TfrxMemoView Name="TituloPagina" Left="0" Top="0" Width="500" Height="22" Font.Height="-16" Font.Style="1" Text="Albarán de entrega nº [Cabecera.&#34;ALBARAN&#34;]"/>
      <TfrxMemoView Name="C1" Left="0" Top="34" Width="94,5" Height="22" Frame.Typ="15" Fill.BackColor="15000804" Font.Style="1" Text="Código"/>
      <TfrxMemoView Name="C2" Left="94,5" Top="34" Width="283,5" Height="22" Frame.Typ="15" Fill.BackColor="15000804" Font.Style="1" Text="Descripción"/>
      <TfrxMemoView Name="C3" Left="378" Top="34" Width="75,5" Height="22" Frame.Typ="15" Fill.BackColor="15000804" Font.Style="1" HAlign="haRight" Text="Cantidad"/>
      <TfrxMemoView Name="C4" Left="453,5" Top="34" Width="94,5" Height="22" Frame.Typ="15" Fill.BackColor="15000804" Font.Style="1" HAlign="haRight" Text="Precio"/>
      <TfrxMemoView Name="C5" Left="548" Top="34" Width="56,7" Height="22" Frame.Typ="15" Fill.BackColor="15000804" Font.Style="1" HAlign="haRight" Text="Dto."/>
      <TfrxMemoView Name="C6" Left="604,7" Top="34" Width="113,4" Height="22" Frame.Typ="15" Fill.BackColor="15000804" Font.Style="1" HAlign="haRight" Text="Importe"/>
    </TfrxPageHeader>
    <TfrxReportTitle Name="Titulo" Left="0" Top="80" Width="718,1" Height="120">
      <TfrxMemoView Name="Cliente" Left="0" Top="8" Width="360" Height="100" Frame.Typ="15" Text="[Cabecera.&#34;CLIENTE&#34;]&#13;&#10;[Cabecera.&#34;DIRECCION&#34;]&#13;&#10;[Cabecera.&#34;POBLACION&#34;]&#13;&#10;NIF: [Cabecera.&#34;NIF&#34;]"/>
      <TfrxMemoView Name="Fecha" Left="400" Top="8" Width="318" Height="22" Text="Fecha: [Cabecera.&#34;FECHA&#34;]"/>
      <TfrxMemoView Name="Pedido" Left="400" Top="34" Width="318" Height="22" Text="Su pedido: [Cabecera.&#34;PEDIDO&#34;]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="Detalle" Left="0" Top="230" Width="718,1" Height="22,7" DataSetName="Lineas">
      <TfrxMemoView Name="L1" Left="0" Top="0" Width="94,5" Height="18,9" Text="[Lineas.&#34;CODIGO&#34;]"/>
      <TfrxMemoView Name="L2" Left="94,5" Top="0" Width="283,5" Height="18,9" WordWrap="False" Text="[Lineas.&#34;DESCRIPCION&#34;]"/>
      <TfrxMemoView Name="L3" Left="378" Top="0" Width="75,5" Height="18,9" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Lineas.&#34;CANTIDAD&#34;]"/>
      <TfrxMemoView Name="L4" Left="453,5" Top="0" Width="94,5" Height="18,9" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Lineas.&#34;PRECIO&#34;]"/>
      <TfrxMemoView Name="L5" Left="548" Top="0" Width="56,7" Height="18,9" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Lineas.&#34;DTO&#34;]"/>
      <TfrxMemoView Name="L6" Left="604,7" Top="0" Width="113,4" Height="18,9" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Lineas.&#34;IMPORTE&#34;]"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="Totales" Left="0" Top="280" Width="718,1" Height="37,8">
      <TfrxMemoView Name="Total" Left="453,5" Top="8" Width="264,6" Height="22" Frame.Typ="15" HAlign="haRight" Font.Style="1" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="Total: [SUM(&#60;Lineas.&#34;IMPORTE&#34;&#62;,Detalle)]"/>
    </TfrxReportSummary>
    <TfrxPageFooter Name="Pie" Left="0" Top="340" Width="718,1" Height="26,5">
      <TfrxMemoView Name="Paginas" Left="0" Top="4" Width="718,1" Height="18,9" HAlign="haCenter" Text="Página [Page#] de [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";

struct Line {
  std::string code, description;
  double quantity, price, discount, amount;
};

std::vector<Line> MakeLines(int rows) {
  std::vector<Line> lines;
  lines.reserve(rows);
  for (int i = 1; i <= rows; ++i) {
    const double quantity = i % 17 + 1, price = 1.25 * (i % 40 + 1), discount = i % 3 == 0 ? 5 : 0;
    lines.push_back({"ART-" + std::to_string(100000 + i),
                     "Tornillo hexagonal galvanizado M" + std::to_string(i % 12 + 4) + " × 40, caja nº " +
                         std::to_string(i),
                     quantity, price, discount, quantity * price * (100 - discount) / 100});
  }
  return lines;
}

struct Measurement {
  int pages = 0;
  double seconds = 0;
};

Measurement RunEngine(int rows, const std::string& file) {
  const std::vector<Line> lines = MakeLines(rows);
  report::MemoryDataSet header({"ALBARAN", "CLIENTE", "DIRECCION", "POBLACION", "NIF", "FECHA", "PEDIDO"},
                               {{int64_t{4711}, std::string("Ferretería Núñez, S.L."),
                                 std::string("Calle del Río, 12"), std::string("28001 Madrid"),
                                 std::string("B12345678"), report::DateTime{45322}, std::string("P-2024/0815")}});
  report::MemoryDataSet detail;
  detail.SetFields({"CODIGO", "DESCRIPCION", "CANTIDAD", "PRECIO", "DTO", "IMPORTE"});
  for (const Line& l : lines) {
    detail.AddRow({l.code, l.description, l.quantity, l.price, l.discount, l.amount});
  }

  const auto start = std::chrono::steady_clock::now();
  report::Report report;
  report.LoadFromBytes(kTemplate);
  report.DataSets().Clear();
  report.DataSets().Add(&header, "Cabecera");
  report.DataSets().Add(&detail, "Lineas");
  report.SetTextMeasurer(std::make_shared<report::PangoTextMeasurer>());
  report.PrepareReport(true);
  report::PdfOptions options;
  options.file_name = file;
  report::MakePdfExporter(options)->Export(report.PreparedDocument());
  const auto end = std::chrono::steady_clock::now();
  return {static_cast<int>(report.PreparedDocument().pages.size()),
          std::chrono::duration<double>(end - start).count()};
}

// The floor: the same text at the same places, drawn straight away.
std::string Amount(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  s[s.find('.')] = ',';
  return s;
}

void DrawText(cairo_t* cr, PangoFontDescription* font, double x, double y, double width, const std::string& text,
              bool right) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_width(layout, static_cast<int>((width - 4) * PANGO_SCALE));
  pango_layout_set_alignment(layout, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
  cairo_move_to(cr, x + 2, y + 1);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

Measurement RunFloor(int rows, const std::string& file) {
  const std::vector<Line> lines = MakeLines(rows);
  const auto start = std::chrono::steady_clock::now();
  const double body_top = kMargin + kPageHeaderHeight;
  const double body_bottom = kPageHeight - kMargin - kPageFooterHeight;
  const int rows_first = static_cast<int>((body_bottom - body_top - kTitleHeight) / kRowHeight);
  const int rows_other = static_cast<int>((body_bottom - body_top) / kRowHeight);
  const int pages = rows <= rows_first ? 1 : 1 + (rows - rows_first + rows_other - 1) / rows_other;

  cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), kPageWidth * 0.75, kPageHeight * 0.75);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "2024-01-31T10:20:30+01:00");
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 0.75, 0.75);
  PangoFontDescription* regular = pango_font_description_from_string("Liberation Sans 10");
  PangoFontDescription* bold = pango_font_description_from_string("Liberation Sans Bold 10");
  const char* titles[6] = {"Código", "Descripción", "Cantidad", "Precio", "Dto.", "Importe"};
  size_t next = 0;
  for (int page = 1; page <= pages; ++page) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    DrawText(cr, bold, kMargin, kMargin, 500, "Albarán de entrega nº 4711", false);
    for (int c = 0; c < 6; ++c) {
      DrawText(cr, bold, kMargin + kColumnLeft[c], kMargin + 34, kColumnWidth[c], titles[c], c >= 2);
    }
    double y = body_top;
    if (page == 1) {
      DrawText(cr, regular, kMargin, y + 8, 360,
               "Ferretería Núñez, S.L.\nCalle del Río, 12\n28001 Madrid\nNIF: B12345678", false);
      DrawText(cr, regular, kMargin + 400, y + 8, 318, "Fecha: 31/01/2024", false);
      y += kTitleHeight;
    }
    for (int r = 0; r < (page == 1 ? rows_first : rows_other) && next < lines.size(); ++r, ++next) {
      const Line& l = lines[next];
      const std::string cells[6] = {l.code, l.description, Amount(l.quantity), Amount(l.price), Amount(l.discount),
                                    Amount(l.amount)};
      for (int c = 0; c < 6; ++c) {
        DrawText(cr, regular, kMargin + kColumnLeft[c], y, kColumnWidth[c], cells[c], c >= 2);
      }
      y += kRowHeight;
    }
    DrawText(cr, regular, kMargin, kPageHeight - kMargin - kPageFooterHeight + 4, 718,
             "Página " + std::to_string(page) + " de " + std::to_string(pages), false);
    cairo_show_page(cr);
  }
  pango_font_description_free(regular);
  pango_font_description_free(bold);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::exit(3);
  const auto end = std::chrono::steady_clock::now();
  return {pages, std::chrono::duration<double>(end - start).count()};
}

struct ChildResult {
  Measurement measurement;
  double cpu_seconds = 0;  // user + system time of the whole child
  double peak_mb = 0;
  bool ok = false;
};

// Runs `run` in a child process; its peak resident size is its own.
template <typename Run>
ChildResult InChild(Run run) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Measurement m{};
    try {
      m = run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "error: %s\n", e.what());
      _exit(1);
    }
    if (write(fds[1], &m, sizeof m) != sizeof m) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  ChildResult result;
  const bool read_ok = read(fds[0], &result.measurement, sizeof result.measurement) == sizeof result.measurement;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.peak_mb = usage.ru_maxrss / 1024.0;
  result.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
  result.ok = read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> row_counts;
  for (int i = 1; i < argc; ++i) row_counts.push_back(std::atoi(argv[i]));
  if (row_counts.empty()) row_counts = {5000, 10000};
  const std::string dir = "/tmp";
  bool targets_met = true;
  // pages/s is over wall time; the CPU column (the whole child, data set-up
  // included) shows whether other work on the machine slowed a run down.
  std::printf("%8s  %-7s %6s %9s %9s %9s %9s\n", "rows", "program", "pages", "seconds", "CPU s", "pages/s", "peak MB");
  for (int rows : row_counts) {
    const std::string suffix = std::to_string(rows) + "_" + std::to_string(getpid()) + ".pdf";
    const ChildResult engine = InChild([&] { return RunEngine(rows, dir + "/bench_engine_" + suffix); });
    const ChildResult floor = InChild([&] { return RunFloor(rows, dir + "/bench_floor_" + suffix); });
    std::remove((dir + "/bench_engine_" + suffix).c_str());
    std::remove((dir + "/bench_floor_" + suffix).c_str());
    if (!engine.ok || !floor.ok) {
      std::printf("%8d  a run failed\n", rows);
      return 1;
    }
    const double engine_rate = engine.measurement.pages / engine.measurement.seconds;
    const double floor_rate = floor.measurement.pages / floor.measurement.seconds;
    for (const auto& [name, r, rate] : {std::tuple{"engine", engine, engine_rate}, std::tuple{"floor", floor, floor_rate}}) {
      std::printf("%8d  %-7s %6d %9.3f %9.3f %9.1f %9.1f\n", rows, name, r.measurement.pages, r.measurement.seconds,
                  r.cpu_seconds, rate, r.peak_mb);
    }
    const double ratio = engine_rate / floor_rate;
    std::printf("%8d  engine/floor = %.2f (target >= 0.50)\n", rows, ratio);
    if (ratio < 0.5) targets_met = false;
    if (rows >= 10000) {
      std::printf("%8d  engine peak %.1f MB (target < 150 MB)\n", rows, engine.peak_mb);
      if (engine.peak_mb >= 150) targets_met = false;
    }
  }
  std::printf("targets %s\n", targets_met ? "met" : "NOT met");
  return targets_met ? 0 : 1;
}
