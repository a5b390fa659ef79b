#include "render_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace render {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using report::Value;

// Reads one field down a whole dataset. Open starts again from the first row each time, so the
// same dataset can be read twice. For a detail dataset, only the rows linked to the master's
// current row are visited.
std::vector<Value> Column(report::DataSet& dataset, const std::string& field) {
  std::vector<Value> values;
  for (dataset.Open(); !dataset.Eof(); dataset.Next()) values.push_back(dataset.FieldValue(field));
  return values;
}

TEST(ReadJsonDataTest, ReadsRowsWithTheirTypesAndDetailLinks) {
  std::vector<NamedDataSet> data = ReadJsonData(R"({
    "Cabecera": [{"ALBARAN": 7, "CLIENTE": "Ana", "FECHA": "2024-01-31", "TOTAL": 12.5, "PAGADO": true}],
    "Lineas": {"master": "Cabecera", "link": {"ALBARAN": "ALBARAN"},
               "rows": [{"ALBARAN": 7, "ARTICULO": "A"}, {"ALBARAN": 8, "ARTICULO": "B"},
                        {"ALBARAN": 7, "ARTICULO": "C", "NOTA": null}]}
  })");
  // Datasets come back in the order the file lists them.
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].name, "Cabecera");
  report::MemoryDataSet& header = *data[0].dataset;
  EXPECT_THAT(header.FieldNames(), ElementsAre("ALBARAN", "CLIENTE", "FECHA", "TOTAL", "PAGADO"));
  header.Open();
  EXPECT_EQ(header.FieldValue("ALBARAN"), Value(int64_t{7}));
  EXPECT_EQ(header.FieldValue("CLIENTE"), Value(std::string("Ana")));
  // An ISO date string is expected to come back as a DateTime, not as text.
  EXPECT_EQ(header.FieldValue("FECHA"), Value(report::DateTime{45322}));
  EXPECT_EQ(header.FieldValue("TOTAL"), Value(12.5));
  EXPECT_EQ(header.FieldValue("PAGADO"), Value(true));
  // The detail shows only the lines of the header's current row.
  EXPECT_THAT(Column(*data[1].dataset, "ARTICULO"),
              ElementsAre(Value(std::string("A")), Value(std::string("C"))));
  // The first linked row has no NOTA member and the third has null. Both read as an empty Value,
  // because the field exists once any row names it.
  EXPECT_THAT(Column(*data[1].dataset, "NOTA"), ElementsAre(Value(), Value()));  // only in a later row
}

TEST(ReadJsonDataTest, ObjectsInsideARowAreItsValues) {
  std::vector<NamedDataSet> data = ReadJsonData(R"({"L": [{"A": {"x": 1}, "B": [{"y": 2}]}, {"A": 3}],
                                                   "D": {"rows": [{"A": {"x": 4}}]}})");
  ASSERT_EQ(data.size(), 2u);
  // A nested object stays one value, its compact JSON text. The second row has no B member, so B
  // reads as an empty Value there.
  EXPECT_THAT(Column(*data[0].dataset, "A"), ElementsAre(Value(std::string(R"({"x":1})")), Value(int64_t{3})));
  EXPECT_THAT(Column(*data[0].dataset, "B"), ElementsAre(Value(std::string(R"([{"y":2}])")), Value()));
  EXPECT_THAT(Column(*data[1].dataset, "A"), ElementsAre(Value(std::string(R"({"x":4})"))));
}

// Each case expects only a substring of the message, so "{" checks just the prefix before the
// parser's own detail.
TEST(ReadJsonDataTest, RefusesDataItCannotUseWithAClearMessage) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"{", "Datos JSON no válidos: "},
      {"[1, 2]", "Datos JSON no válidos: se esperaba un objeto de conjuntos de datos"},
      {R"({"Lineas": 5})", "El conjunto de datos \"Lineas\" no es una lista de filas"},
      {R"({"Lineas": [1]})", "El conjunto de datos \"Lineas\" tiene una fila que no es un objeto"},
      {R"({"Lineas": {"rows": [{"A": 1}, [{"A": 2}]]}})",
       "El conjunto de datos \"Lineas\" tiene una fila que no es un objeto"},
      {R"({"Lineas": {"master": "Cab", "rows": []}})",
       "El conjunto de datos \"Lineas\" nombra un maestro \"Cab\" que no existe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_THAT([&] { ReadJsonData(c.json); }, ::testing::ThrowsMessage<std::runtime_error>(HasSubstr(c.message)));
  }
}

// The 200000 brackets go far past kMaxJsonDepth. StrEq requires the whole message, including the
// dataset name when the depth is met inside a row.
TEST(ReadJsonDataTest, RefusesNestingDeeperThanRowsNeed) {
  auto nested = [](const std::string& head, int depth, const std::string& tail) {
    return head + std::string(depth, '[') + std::string(depth, ']') + tail;
  };
  struct Case {
    const char* what;
    std::string json;
    const char* message;
  };
  const Case cases[] = {
      {"in a row's value", nested(R"({"Lineas": [{"NOMBRE": )", 200000, "}]}"),
       "El conjunto de datos \"Lineas\" anida más de 64 niveles"},
      {"before any dataset", nested("", 200000, ""), "Datos JSON no válidos: anidan más de 64 niveles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT([&] { ReadJsonData(c.json); }, ::testing::ThrowsMessage<std::runtime_error>(StrEq(c.message)));
  }
  // 60 levels inside a row are still a value.
  EXPECT_NO_THROW(ReadJsonData(nested(R"({"Lineas": [{"NOMBRE": )", 60, "}]}")));
}

// Fields come from a band condition, view texts in two bracket styles, and a bound data field.
// "lineas" in lower case still lands in Lineas.
TEST(SyntheticDataTest, MakesRowsForEveryDatasetAndFieldTheTemplateNames) {
  report::ReportModel model;
  model.designed_datasets = {"Empresa"};
  report::Page page;
  report::Band band;
  band.kind = report::BandKind::kMasterData;
  band.dataset_name = "Lineas";
  band.condition = "Lineas.\"FAMILIA\"";
  report::View amount;
  amount.text = "[Lineas.\"IMPORTE\"]";
  amount.display_format.kind = report::DisplayFormat::Kind::kNumeric;
  report::View name;
  name.text = "[<lineas.\"DESCRIPCION\">] [FormatDateTime('dd/mm', <Cabecera.\"FECHA\">)]";
  report::View bound;
  bound.dataset_name = "Lineas";
  bound.data_field = "CANTIDAD";
  band.views = {amount, name, bound};
  page.bands.push_back(band);
  model.pages.push_back(page);

  std::vector<NamedDataSet> data = SyntheticData(model, 2);
  std::vector<std::string> names;
  for (const NamedDataSet& d : data) names.push_back(d.name);
  // The designed dataset comes first, then the others in the order the template first names them.
  EXPECT_THAT(names, ElementsAre("Empresa", "Lineas", "Cabecera"));
  report::MemoryDataSet& lines = *data[1].dataset;
  EXPECT_THAT(lines.FieldNames(), ElementsAre("FAMILIA", "IMPORTE", "DESCRIPCION", "CANTIDAD"));
  // RowCount follows the rows argument, which is 2 here.
  EXPECT_EQ(lines.RowCount(), 2u);
  lines.Open();
  EXPECT_TRUE(std::holds_alternative<double>(lines.FieldValue("IMPORTE")));
  // CANTIDAD has no display format, so its number comes from its name alone.
  EXPECT_TRUE(std::holds_alternative<double>(lines.FieldValue("CANTIDAD")));
  // Text values are the field name followed by the row number, counted from 1.
  EXPECT_EQ(lines.FieldValue("DESCRIPCION"), Value(std::string("DESCRIPCION 1")));
  data[2].dataset->Open();
  EXPECT_TRUE(std::holds_alternative<report::DateTime>(data[2].dataset->FieldValue("FECHA")));
}

TEST(SyntheticDataTest, BarcodeFieldsGetValuesTheirSymbologyEncodes) {
  struct Case {
    const char* bar_type;
    int row;
    const char* value;
  };
  // Each expected value ends in the row number. For example, row 40 under bcCode128C gives
  // "100000000040": twelve digits, an even count, as digit pairs need.
  const Case cases[] = {
      {"bcCodeEAN13", 7, "841234000007"},         {"bcCodeEAN8", 12, "8412012"},
      {"bcCodeUPC_A", 3, "03600000003"},          {"bcCodeUPC_E0", 4, "123404"},
      {"bcCode128C", 40, "100000000040"},         {"bcCode_2_5_interleaved", 1, "100000000001"},
      {"bcCodeEAN128C", 2, "100000000002"},       {"bcCode39", 5, "ALB-000005"},
      {"bcCode128A", 123456, "ALB-123456"},       {"bcCodeQR", 9, "https://example.com/doc?n=9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar_type);
    EXPECT_EQ(BarcodeStandIn(c.bar_type, c.row), c.value);
  }

  // The field a barcode prints, by its data field or inside its expression.
  report::ReportModel model;
  report::Page page;
  report::Band band;
  band.dataset_name = "Articulos";
  report::View ean;
  ean.kind = report::ViewKind::kBarcode;
  ean.barcode.type = "bcCodeEAN13";
  ean.dataset_name = "Articulos";
  ean.data_field = "CODIGO";
  report::View shipping;
  shipping.kind = report::ViewKind::kBarcode;
  shipping.barcode.type = "bcCode128C";
  shipping.attributes = {{"Expression", "<Articulos.\"ENVIO\">"}};
  band.views = {ean, shipping};
  page.bands.push_back(band);
  model.pages.push_back(page);
  std::vector<NamedDataSet> data = SyntheticData(model, 1);
  ASSERT_EQ(data.size(), 1u);
  data[0].dataset->Open();
  EXPECT_EQ(data[0].dataset->FieldValue("CODIGO"), Value(std::string("841234000001")));
  // The field is found inside the Expression attribute, not in data_field.
  EXPECT_EQ(data[0].dataset->FieldValue("ENVIO"), Value(std::string("100000000001")));
}

}  // namespace
}  // namespace render
