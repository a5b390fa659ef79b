// Vertical bands: one column per record across the page, inside the
// horizontal bands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/layout/layout.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/memory_dataset.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// A staff list 378 px wide without margins: a header column of 60 px, one
// column of 80 px per person from x 60 on, and a footer column. The title
// row names the people, the data rows give one line per attribute of the
// "Filas" dataset with each person's value for it.
std::string StaffXml(const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
         "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"100\" "
         "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">"
         "<TfrxReportTitle Name=\"Titulo\" Top=\"0\" Height=\"20\" Width=\"378\">"
         "<TfrxMemoView Name=\"Rotulo\" Left=\"0\" Top=\"0\" Width=\"60\" Height=\"20\" Text=\"Nombre\"/>"
         "<TfrxMemoView Name=\"Nombre\" Left=\"60\" Top=\"0\" Width=\"80\" Height=\"20\" "
         "Text=\"[Personal.&#34;NOMBRE&#34;]\"/>"
         "<TfrxMemoView Name=\"Cuenta\" Left=\"140\" Top=\"0\" Width=\"60\" Height=\"20\" Text=\"Total\"/>"
         "</TfrxReportTitle>"
         "<TfrxMasterData Name=\"Datos\" Top=\"40\" Height=\"20\" Width=\"378\" DataSetName=\"Filas\">"
         "<TfrxMemoView Name=\"Dato\" Left=\"0\" Top=\"0\" Width=\"60\" Height=\"20\" Text=\"[Filas.&#34;DATO&#34;]\"/>"
         "<TfrxMemoView Name=\"Valor\" Left=\"60\" Top=\"0\" Width=\"80\" Height=\"20\" "
         "Text=\"[IIF(&#60;Filas.&#34;DATO&#34;&#62; = 'Edad', &#60;Personal.&#34;EDAD&#34;&#62;, "
         "&#60;Personal.&#34;CIUDAD&#34;&#62;)]\"/>"
         "</TfrxMasterData>"
         "<TfrxHeader Name=\"Cabecera\" Vertical=\"True\" Left=\"0\" Top=\"100\" Width=\"60\" Height=\"200\"/>"
         "<TfrxMasterData Name=\"Columnas\" Vertical=\"True\" Left=\"60\" Top=\"100\" Width=\"80\" Height=\"200\" "
         "DataSetName=\"Personal\"/>"
         "<TfrxFooter Name=\"Pie\" Vertical=\"True\" Left=\"140\" Top=\"100\" Width=\"60\" Height=\"200\"/>" +
         extra + "</TfrxReportPage></TfrxReport>";
}

class LayoutVerticalTest : public ::testing::Test {
 protected:
  LayoutVerticalTest() {
    datasets_.Add(&rows_, "Filas");
    datasets_.Add(&staff_, "Personal");
  }

  Document Lay(const std::string& xml) {
    model_ = ReadTemplate(xml);
    LayoutOptions options;
    options.now = DateTime{46000.5};
    return LayOut(model_, datasets_, measurer_, options);
  }

  void AddPeople(int count) {
    const char* names[] = {"Ana", "Rui", "Eva", "Luz", "Pau", "Sol", "Teo"};
    for (int i = 0; i < count; ++i) {
      staff_.AddRow({Value(std::string(names[i])), Value(int64_t{30 + i}), Value(std::string("C") + names[i])});
    }
  }

  // (text, x) of the page's texts, row by row from the top, left to right.
  static std::vector<std::pair<std::string, double>> Cells(const DocumentPage& page) {
    std::vector<const Item*> items;
    for (const Item& item : page.items) {
      if (std::holds_alternative<TextItem>(item.content)) items.push_back(&item);
    }
    std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) {
      return a->box.y != b->box.y ? a->box.y < b->box.y : a->box.x < b->box.x;
    });
    std::vector<std::pair<std::string, double>> out;
    for (const Item* item : items) out.emplace_back(std::get<TextItem>(item->content).text, item->box.x);
    return out;
  }

  MemoryDataSet rows_{{"DATO"}, {{Value(std::string("Edad"))}, {Value(std::string("Ciudad"))}}};
  MemoryDataSet staff_{{"NOMBRE", "EDAD", "CIUDAD"}, {}};
  DataSetList datasets_;
  ReportModel model_;
  FixedWidthMeasurer measurer_;
};

// Each person is a column 80 px wide from x 60, in the dataset's order, in
// every row; the footer column follows the last person.
TEST_F(LayoutVerticalTest, EachRecordIsAColumnInEveryRow) {
  AddPeople(3);
  const Document doc = Lay(StaffXml());
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(Cells(doc.pages[0]),
              ElementsAre(Pair("Nombre", 0), Pair("Ana", 60), Pair("Rui", 140), Pair("Eva", 220), Pair("Total", 300),
                          Pair("Edad", 0), Pair("30", 60), Pair("31", 140), Pair("32", 220),
                          Pair("Ciudad", 0), Pair("CAna", 60), Pair("CRui", 140), Pair("CEva", 220)));
  // The vertical bands print nothing of their own down the page.
  EXPECT_EQ(doc.pages[0].items.size(), 13u);
}

// Four columns fit across (60 + 4 x 80 = 380 > 378: three do): the other
// people go on to the next page, where the title and the rows print again
// with the header column; the footer column prints after the last person
// only.
TEST_F(LayoutVerticalTest, RecordsThatDoNotFitAcrossGoOnToTheNextPage) {
  AddPeople(5);
  const Document doc = Lay(StaffXml());
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_THAT(Cells(doc.pages[0]),
              ElementsAre(Pair("Nombre", 0), Pair("Ana", 60), Pair("Rui", 140), Pair("Eva", 220),
                          Pair("Edad", 0), Pair("30", 60), Pair("31", 140), Pair("32", 220),
                          Pair("Ciudad", 0), Pair("CAna", 60), Pair("CRui", 140), Pair("CEva", 220)));
  EXPECT_THAT(Cells(doc.pages[1]),
              ElementsAre(Pair("Nombre", 0), Pair("Luz", 60), Pair("Pau", 140), Pair("Total", 220),
                          Pair("Edad", 0), Pair("33", 60), Pair("34", 140),
                          Pair("Ciudad", 0), Pair("CLuz", 60), Pair("CPau", 140)));
}

// An object placed on the vertical data band itself prints in the
// horizontal band at its height, once per record; the band's filter
// leaves records out.
TEST_F(LayoutVerticalTest, ObjectsOfTheVerticalBandJoinTheRowAtTheirHeight) {
  AddPeople(3);
  std::string xml = StaffXml();
  const std::string open = "DataSetName=\"Personal\"/>";
  xml.replace(xml.find(open), open.size(),
              "DataSetName=\"Personal\" Filter=\"&#60;Personal.&#34;NOMBRE&#34;&#62; &#60;&#62; 'Rui'\">"
              "<TfrxMemoView Name=\"Inicial\" Left=\"4\" Top=\"-96\" Width=\"20\" Height=\"16\" "
              "Text=\"[Copy(&#60;Personal.&#34;NOMBRE&#34;&#62;, 1, 1)]\"/></TfrxMasterData>");
  const Document doc = Lay(xml);
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(Cells(doc.pages[0]),
              ElementsAre(Pair("Nombre", 0), Pair("Ana", 60), Pair("Eva", 140), Pair("Total", 220), Pair("A", 64),
                          Pair("E", 144), Pair("Edad", 0), Pair("30", 60), Pair("32", 140), Pair("Ciudad", 0),
                          Pair("CAna", 60), Pair("CEva", 140)));
}

// A table whose first column stands in the header column and whose second
// stands in the data column: its second column repeats per record.
TEST_F(LayoutVerticalTest, ATablesColumnsInTheDataColumnRepeatPerRecord) {
  AddPeople(3);
  std::string xml = StaffXml();
  const std::string data = "<TfrxMasterData Name=\"Datos\"";
  xml.insert(xml.find(data),
             "<TfrxChild Name=\"Tabla\" Top=\"20\" Height=\"20\" Width=\"378\">"
             "<TfrxTableObject Name=\"T\" Left=\"0\" Top=\"0\" Width=\"140\" Height=\"20\">"
             "<TfrxTableColumn Name=\"C1\" Width=\"60\"/><TfrxTableColumn Name=\"C2\" Width=\"80\"/>"
             "<TfrxTableRow Name=\"R1\" Height=\"20\">"
             "<TfrxTableCell Name=\"A\" Text=\"Edad\"/>"
             "<TfrxTableCell Name=\"B\" Text=\"[Personal.&#34;EDAD&#34;]\"/>"
             "</TfrxTableRow></TfrxTableObject></TfrxChild>");
  const std::string title = "<TfrxReportTitle Name=\"Titulo\"";
  xml.insert(xml.find(title) + title.size(), " Child=\"Tabla\"");
  const Document doc = Lay(xml);
  ASSERT_EQ(doc.pages.size(), 1u);
  const auto cells = Cells(doc.pages[0]);
  ASSERT_GE(cells.size(), 9u);
  const std::vector<std::pair<std::string, double>> row(cells.begin() + 5, cells.begin() + 9);
  EXPECT_THAT(row, ElementsAre(Pair("Edad", 0), Pair("30", 60), Pair("31", 140), Pair("32", 220)));
}

}  // namespace
}  // namespace report
