#include "report/template/template_inherit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "report/template/template_reader.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;
using ::testing::StrEq;

// A base document: a title with a logo caption and a company name, a data
// band with two fields, a footer page number, two variables.
const char kBase[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<TfrxReport Version=\"6.4\" ReportOptions.Name=\"Base\">\n"
    "<Datasets><item DataSet=\"dsBase\" DataSetName=\"dsBase\"/></Datasets>\n"
    "<Variables><item Name=\" Geral\"/><item Name=\"Cidade\" Value=\"'Lisboa'\"/>"
    "<item Name=\"Empresa\" Value=\"'ACME &amp; Filhos'\"/></Variables>\n"
    "<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\n"
    " <TfrxReportTitle Name=\"Title\" Top=\"10\" Height=\"60\">\n"
    "  <TfrxMemoView Name=\"memTitulo\" Left=\"10\" Top=\"5\" Width=\"300\" Height=\"20\" Text=\"Base title\"/>\n"
    "  <TfrxMemoView Name=\"memEmpresa\" Left=\"10\" Top=\"30\" Width=\"300\" Height=\"20\" Text=\"Empresa: [Empresa]\">\n"
    "   <Formats><item Kind=\"fkNumeric\" FormatStr=\"%2.2n\"/></Formats>\n"
    "  </TfrxMemoView>\n"
    "  <TfrxMemoView Name=\"memLogo\" Left=\"400\" Top=\"5\" Width=\"100\" Height=\"20\" Text=\"logo\"/>\n"
    " </TfrxReportTitle>\n"
    " <TfrxMasterData Name=\"MasterData\" Top=\"100\" Height=\"20\" DataSetName=\"dsBase\">\n"
    "  <TfrxMemoView Name=\"memCampo\" Left=\"10\" Width=\"100\" Height=\"20\" Text=\"[dsBase.&#34;A&#34;]\"/>\n"
    " </TfrxMasterData>\n"
    " <TfrxPageFooter Name=\"Footer\" Top=\"200\" Height=\"20\">\n"
    "  <TfrxMemoView Name=\"memPagina\" Left=\"10\" Width=\"100\" Height=\"20\" Text=\"[Page#]\"/>\n"
    " </TfrxPageFooter>\n"
    "</TfrxReportPage>\n"
    "</TfrxReport>\n";

// A child as the designer writes it: every inherited object listed by name
// with its changes, new objects in full, the logo dropped, the field moved
// to the title, a variable dropped and one added.
const char kChild[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<inherited ParentReport=\"C:\\Relatorios\\RelBase.fr3\" ReportOptions.Name=\"Vendas\">\n"
    "<Datasets><item DataSet=\"dsVendas\" DataSetName=\"dsVendas\"/></Datasets>\n"
    "<Variables><item InheritedName=\" Geral\"/><item InheritedName=\"Empresa\"/>"
    "<item Name=\"Moeda\" Value=\"'EUR'\"/></Variables>\n"
    "<inherited Name=\"Data\"/>\n"
    "<inherited Name=\"Page1\" PaperWidth=\"297\">\n"
    " <inherited Name=\"Title\" Height=\"80\">\n"
    "  <inherited Name=\"memTitulo\" Font.Color=\"255\" Text=\"Relatório de Vendas\"/>\n"
    "  <inherited Name=\"memEmpresa\"><Formats><item/></Formats></inherited>\n"
    "  <inherited Name=\"memCampo\" Top=\"55\"/>\n"
    " </inherited>\n"
    " <inherited Name=\"MasterData\" DataSetName=\"dsVendas\">\n"
    "  <TfrxMemoView Name=\"memValor\" Left=\"120\" Width=\"80\" Height=\"20\" Text=\"[dsVendas.&#34;Valor&#34;]\"/>\n"
    " </inherited>\n"
    " <inherited Name=\"Footer\">\n"
    "  <inherited Name=\"memPagina\"/>\n"
    " </inherited>\n"
    "</inherited>\n"
    "</inherited>\n";

std::vector<std::string> ViewNames(const Band& band) {
  std::vector<std::string> names;
  for (const View& v : band.views) names.push_back(v.name);
  return names;
}

ParentTemplates Files(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& name) -> std::optional<std::string> {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

TEST(InheritedTemplateTest, AppliesTheChildsDifferencesOverItsParent) {
  const ReportModel model = ReadTemplate(kChild, Files({{"C:\\Relatorios\\RelBase.fr3", kBase}}));

  EXPECT_EQ(model.report_options.name, "Vendas");
  EXPECT_THAT(model.designed_datasets, ElementsAre("dsVendas"));
  ASSERT_EQ(model.variables.size(), 3u);
  EXPECT_EQ(model.variables[1].name, "Empresa");
  EXPECT_EQ(model.variables[1].value, "'ACME & Filhos'");
  EXPECT_EQ(model.variables[2].name, "Moeda");

  ASSERT_EQ(model.pages.size(), 1u);
  const Page& page = model.pages[0];
  EXPECT_DOUBLE_EQ(page.paper_width, 297);
  ASSERT_EQ(page.bands.size(), 3u);
  const Band& title = page.bands[0];
  EXPECT_DOUBLE_EQ(title.height, 80);
  // The logo is gone, the field moved into the title.
  EXPECT_THAT(ViewNames(title), ElementsAre("memTitulo", "memEmpresa", "memCampo"));
  EXPECT_EQ(title.views[0].text, "Relatório de Vendas");
  EXPECT_EQ(title.views[0].style.font.color, Color::Rgb(0xFF, 0, 0));
  EXPECT_DOUBLE_EQ(title.views[0].width, 300);  // unchanged from the parent
  EXPECT_EQ(title.views[1].display_format.kind, DisplayFormat::Kind::kNumeric);
  EXPECT_EQ(title.views[1].display_format.format, "%2.2n");
  EXPECT_DOUBLE_EQ(title.views[2].top, 55);
  EXPECT_EQ(title.views[2].text, "[dsBase.\"A\"]");

  const Band& data = page.bands[1];
  EXPECT_EQ(data.dataset_name, "dsVendas");
  EXPECT_THAT(ViewNames(data), ElementsAre("memValor"));
  EXPECT_THAT(ViewNames(page.bands[2]), ElementsAre("memPagina"));
}

TEST(InheritedTemplateTest, ReadsNestedInheritance) {
  const std::string middle =
      "<inherited ParentReport=\"RelBase.fr3\" ReportOptions.Name=\"Middle\">"
      "<inherited Name=\"Data\"/><inherited Name=\"Page1\">"
      " <inherited Name=\"Title\"><inherited Name=\"memTitulo\" Text=\"Middle\"/></inherited>"
      " <inherited Name=\"MasterData\"><inherited Name=\"memCampo\"/></inherited>"
      " <inherited Name=\"Footer\"><inherited Name=\"memPagina\"/></inherited>"
      "</inherited></inherited>";
  const std::string leaf =
      "<inherited ParentReport=\"Middle.fr3\">"
      "<inherited Name=\"Data\"/><inherited Name=\"Page1\">"
      " <inherited Name=\"Title\"><inherited Name=\"memTitulo\"/>"
      "  <TfrxMemoView Name=\"memLeaf\" Left=\"10\" Top=\"30\" Width=\"50\" Height=\"20\" Text=\"leaf\"/>"
      " </inherited>"
      " <inherited Name=\"MasterData\"><inherited Name=\"memCampo\"/></inherited>"
      "</inherited></inherited>";
  const ReportModel model = ReadTemplate(leaf, Files({{"RelBase.fr3", kBase}, {"Middle.fr3", middle}}));
  EXPECT_EQ(model.report_options.name, "Middle");
  ASSERT_EQ(model.pages.size(), 1u);
  ASSERT_EQ(model.pages[0].bands.size(), 2u);  // the footer is gone in the leaf
  EXPECT_THAT(ViewNames(model.pages[0].bands[0]), ElementsAre("memTitulo", "memLeaf"));
  EXPECT_EQ(model.pages[0].bands[0].views[0].text, "Middle");
}

TEST(InheritedTemplateTest, RefusesWhatCannotBeResolved) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* message;
  };
  const std::string loop_a = "<inherited ParentReport=\"B.fr3\"/>";
  const std::string loop_b = "<inherited ParentReport=\"a.fr3\"/>";
  const Case cases[] = {
      {"missing parent", {},
       "Plantilla no válida: la plantilla hereda de \"C:\\Relatorios\\RelBase.fr3\", una plantilla base que "
       "no está disponible; guárdela completa desde el diseñador"},
      {"broken parent", {{"C:\\Relatorios\\RelBase.fr3", "<TfrxReport><TfrxReportPage"}},
       "Plantilla no válida: plantilla base \"C:\\Relatorios\\RelBase.fr3\": XML mal formado en la "
       "posición 26 (etiqueta de apertura mal formada)"},
      {"circle", {{"C:\\Relatorios\\RelBase.fr3", loop_a}, {"B.fr3", loop_b}, {"a.fr3", loop_a}},
       "Plantilla no válida: la plantilla base \"B.fr3\" hereda de sí misma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT([&] { ReadTemplate(kChild, Files(c.files)); }, ThrowsMessage<TemplateError>(StrEq(c.message)));
  }
}

TEST(InheritedTemplateTest, FindsParentFilesInFoldersIgnoringCase) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pelprint_inherit_" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "child");
  std::filesystem::create_directories(root / "shared");
  std::ofstream(root / "shared" / "relbase.FR3") << kBase;

  const ParentTemplates beside_only = ParentTemplatesIn({root / "child"});
  EXPECT_FALSE(beside_only("C:\\Relatorios\\RelBase.fr3"));
  const ParentTemplates both = ParentTemplatesIn({root / "child", root / "shared", root / "absent"});
  EXPECT_EQ(both("C:\\Relatorios\\RelBase.fr3"), std::string(kBase));
  EXPECT_EQ(both("RelBase.fr3"), std::string(kBase));
  EXPECT_FALSE(both(".."));
  EXPECT_FALSE(both("Other.fr3"));
  const ReportModel model = ReadTemplate(kChild, both);
  EXPECT_EQ(model.report_options.name, "Vendas");
  std::filesystem::remove_all(root);
}

TEST(InheritedTemplateTest, FollowsARelativeParentPathBeforeTheBareName) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pelprint_inherit_path_" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "Relatorios");
  std::filesystem::create_directories(root / "shared");
  std::ofstream(root / "Base.fr3") << "above";
  std::ofstream(root / "Relatorios" / "Base.fr3") << "beside";
  std::ofstream(root / "Relatorios" / "RelBase.fr3") << "base";
  std::ofstream(root / "shared" / "Comum.fr3") << "shared";
  const ParentTemplates parents = ParentTemplatesIn({root / "Relatorios", root / "shared"});
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"../Base.fr3", "above"},                // the path resolves from the child's folder
      {"..\\Base.fr3", "above"},               // and wins over the same name beside the child
      {"..\\Modelos\\Base.fr3", "beside"},     // no such folder: the bare name
      {"C:\\Relatorios\\Base.fr3", "beside"},
      {"..\\Comum.fr3", "shared"},             // the bare name in a later folder
      {"..\\.RelBase.fr3", "base"},            // the bare name without its stray dot
      {"..\\Outra.fr3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parents(c.name), c.bytes);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace report
