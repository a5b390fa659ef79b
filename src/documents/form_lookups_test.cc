// The template name lookups on an embedded database: which configured row
// wins, the fallbacks, failures swallowed or raised, and the statements.
#include "documents/form_lookups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/error.h"
#include "documents/documents_fixture.h"

namespace documents {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the lookups against the fixture's database and records every statement sent, so tests can
// check both the outcome and the exact SQL text.
class FormLookupsTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    // The trace hook keeps every statement the connection sends. Sales clears this list first, so
    // index 0 is that call's first statement.
    connection_->trace().on_statement = [this](const std::string& sql) { statements_.push_back(sql); };
    // Registers each template under the document type of the lookup that will load it: 3 for the
    // quotation, 5 for the purchase, 15 for the work order, and 8 for the sales names, including
    // the apostrophe name.
    for (const char* name : {"PorCliente", "PorAlmacen", "PorTipo", "Presupuesto", "Compra", "Parte", "O'Brien"}) {
      AddTemplate(name == std::string("Presupuesto") ? 3 : name == std::string("Compra") ? 5
                  : name == std::string("Parte") ? 15 : 8,
                  name, TemplateSaying(name));
    }
    // This is the only billing-type row and the fallback for every sales case. It is filled only
    // for FORMULARIOALBARANES, the column that type 8 reads.
    Execute("INSERT INTO TIPOSFACTURACION (EMPRESA, DELEGACION, TIPOFACTURACION, FORMULARIOALBARANES) "
            "VALUES (1, 'CEN', 'NOR', 'PorTipo')");
  }
  // template_sql is written into the statement as is, so callers pass a quoted literal, NULL or an
  // empty literal. Each customer row is for Obra 0, the value that Sales always passes.
  void AddCustomer(const std::string& customer, const std::string& template_sql, int obra = 0) {
    Execute("INSERT INTO CLIENTESTIPOSFACTURACION (EMPRESA, DELEGACION, TIPOFACTURACION, CLIENTE, OBRA, "
            "FORMULARIOALBARANES) VALUES (1, 'CEN', 'NOR', '" + customer + "', " + std::to_string(obra) + ", " +
            template_sql + ")");
  }
  // Company 1, delegation CEN and warehouse ALM1 are fixed. They match the rows inserted by SetUp
  // and the tests.
  TDocumentoCargado Sales(const std::string& customer, bool use_warehouse = false, int type = 8,
                          const std::string& billing = "NOR") {
    TDocumentoCargado result;
    statements_.clear();
    BuscaFormularioFacturacion(Run(), 1, "CEN", "ALM1", billing, customer, 0, use_warehouse, type, report_, result);
    return result;
  }
  std::vector<std::string> statements_;
};

// Walks each branch of the sales lookup, then checks which statements each path sends.
TEST_F(FormLookupsTest, SalesLookupOrder) {
  AddCustomer("C1", "'PorCliente'");
  // The C2, C3 and C4 rows each fail the customer step differently: NULL, empty and unknown. Each
  // must end at the billing type's template.
  AddCustomer("C2", "NULL");
  AddCustomer("C3", "''");
  AddCustomer("C4", "'NoExiste'");
  Execute("INSERT INTO CLIENTESTIPOSFACTURACIONALMACEN (EMPRESA, DELEGACION, TIPOFACTURACION, ALMACEN, CLIENTE, OBRA, "
          "FORMULARIOALBARANES) VALUES (1, 'CEN', 'NOR', 'ALM1', 'C1', 0, 'PorAlmacen')");
  struct Case {
    const char* customer;
    bool use_warehouse;
    const char* loaded;  // the marker of the loaded template
    int result_code;
  };
  const Case cases[] = {
      {"C1", false, "PorCliente", 0},  // the customer's row wins
      {"C1", true, "PorAlmacen", 0},   // per warehouse when the company says so
      {"C2", false, "PorTipo", 0},     // NULL column: the billing type's
      {"C3", false, "PorTipo", 0},     // empty column: the billing type's
      {"C4", false, "PorTipo", 1},     // a name without template: failure recorded, then the billing type's
      {"", true, "PorTipo", 0},        // no customer: straight to the billing type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.customer) + (c.use_warehouse ? " almacen" : ""));
    // The code is reset per case, because only C4 is expected to raise it to 1.
    state_.ResultCode = 0;
    const TDocumentoCargado result = Sales(c.customer, c.use_warehouse);
    EXPECT_TRUE(result.Cargado);
    EXPECT_EQ(result.Tipo, 8);
    EXPECT_EQ(LoadedMarker(), c.loaded);
    EXPECT_EQ(state_.ResultCode, c.result_code);
  }
  // The customer's row answered: the billing types were not read.
  Sales("C1");
  // Checks that the customer's row stopped the search, so the fallback statement was never sent.
  EXPECT_THAT(statements_, Not(Contains(HasSubstr("FROM TiposFacturacion"))));
  EXPECT_EQ(statements_.at(0),
            "SELECT FORMULARIOALBARANES AS DOCUMENTO FROM CLIENTESTIPOSFACTURACION WHERE Empresa = 1 AND "
            "Delegacion = 'CEN' AND TipoFacturacion = 'NOR' AND CLIENTE='C1' AND OBRA=0");
  Sales("", false);
  EXPECT_EQ(statements_.at(0),
            "SELECT FORMULARIOALBARANES AS DOCUMENTO FROM TiposFacturacion WHERE Empresa = 1 AND "
            "Delegacion = 'CEN' AND TipoFacturacion = 'NOR' ");
  Sales("C1", true);
  EXPECT_EQ(statements_.at(0),
            "SELECT FORMULARIOALBARANES AS DOCUMENTO FROM CLIENTESTIPOSFACTURACIONALMACEN WHERE Empresa = 1 AND "
            "Delegacion = 'CEN' AND TipoFacturacion = 'NOR' AND ALMACEN='ALM1' AND CLIENTE='C1' AND OBRA=0");
}

// Apostrophes must be doubled by SqlString. The row is inserted with the value already doubled, so
// it holds O'Brien, and the lookup must match it.
TEST_F(FormLookupsTest, CustomersAndBillingTypesWithApostrophes) {
  AddCustomer("O''Brien", "'O''Brien'");
  const TDocumentoCargado result = Sales("O'Brien");
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(LoadedMarker(), "O'Brien");
  EXPECT_THAT(statements_.at(0), HasSubstr("CLIENTE='O''Brien'"));
  // A billing type with an apostrophe finds nothing and breaks nothing.
  state_.ResultCode = 0;
  // The billing type becomes N''OR in the statement, which matches no row. A result code still at
  // 0 shows that no error was recorded.
  EXPECT_FALSE(Sales("", false, 8, "N'OR").Cargado);
  EXPECT_EQ(state_.ResultCode, 0);
}

TEST_F(FormLookupsTest, SalesTypesOutsideTheTableAndErrorsFindNothing) {
  // Type 3 has no sales column, so the function returns before sending anything.
  EXPECT_FALSE(Sales("", false, 3).Cargado);
  EXPECT_TRUE(statements_.empty());
  // With the billing table gone, the statement throws. The catch swallows the error: nothing is
  // loaded, Tipo keeps the reset value of -1, and nothing is logged.
  Execute("DROP TABLE TIPOSFACTURACION");
  state_.ResultCode = 0;
  const TDocumentoCargado result = Sales("");
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(result.Tipo, -1);
  EXPECT_EQ(state_.ResultCode, 0);
  EXPECT_TRUE(log_.empty());
}

// The same result object is reused across calls, which checks that every call resets it.
TEST_F(FormLookupsTest, PurchaseLookup) {
  Execute("INSERT INTO TIPOSCOMPRA (EMPRESA, DELEGACION, TIPOCOMPRA, FORMULARIOALBARANES) VALUES (1, 'CEN', 'NAC', 'Compra')");
  TDocumentoCargado result;
  BuscaFormularioCompra(Run(), 1, "CEN", "NAC", 5, report_, result);
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(LoadedMarker(), "Compra");
  BuscaFormularioCompra(Run(), 1, "CEN", "IMP", 5, report_, result);
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(result.Tipo, 5);  // its own type, not -1
  // Type 8 is not a purchase type, so no statement is sent, but Tipo still reports 8.
  BuscaFormularioCompra(Run(), 1, "CEN", "NAC", 8, report_, result);
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(result.Tipo, 8);
  Execute("DROP TABLE TIPOSCOMPRA");
  // The dropped table makes the query throw, and the catch in BuscaFormularioCompra must keep it
  // from escaping.
  EXPECT_NO_THROW(BuscaFormularioCompra(Run(), 1, "CEN", "NAC", 5, report_, result));
  EXPECT_FALSE(result.Cargado);
}

// These lookups have no catch, so a missing table must surface as db::Error.
TEST_F(FormLookupsTest, QuotationAndWorkOrderLookupsRaiseDatabaseErrors) {
  Execute("INSERT INTO TIPOSPRESUPUESTO (EMPRESA, DELEGACION, TIPOPRESUPUESTO, FORMULARIO) VALUES (1, 'CEN', 'OBR', 'Presupuesto')");
  Execute("INSERT INTO PARTESESTADOS (EMPRESA, DELEGACION, ESTADO, FORMULARIOIMPRESION) VALUES (1, 'CEN', 'ABIERTO', 'Parte')");
  Execute("INSERT INTO PARTESTRABAJOS (EMPRESA, DELEGACION, NUMEROPARTE, ESTADO) VALUES (1, 'CEN', 7, 'ABIERTO')");
  Execute("INSERT INTO PARTESTRABAJOS (EMPRESA, DELEGACION, NUMEROPARTE, ESTADO) VALUES (1, 'CEN', 8, 'CERRADO')");
  TDocumentoCargado result;
  BuscaFormularioPresupuesto(Run(), 1, "CEN", "OBR", 3, report_, result);
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(LoadedMarker(), "Presupuesto");
  BuscaFormularioParte(Run(), 1, "CEN", 7, report_, result);
  EXPECT_TRUE(result.Cargado);
  EXPECT_EQ(result.Tipo, 15);
  EXPECT_EQ(LoadedMarker(), "Parte");
  // CERRADO has no PartesEstados row, so the state lookup finds nothing and Tipo stays at the
  // reset -1.
  BuscaFormularioParte(Run(), 1, "CEN", 8, report_, result);  // a state without a template row
  EXPECT_FALSE(result.Cargado);
  EXPECT_EQ(result.Tipo, -1);
  Execute("DROP TABLE TIPOSPRESUPUESTO");
  EXPECT_THROW(BuscaFormularioPresupuesto(Run(), 1, "CEN", "OBR", 3, report_, result), db::Error);
  Execute("DROP TABLE PARTESESTADOS");
  // The work order still exists, so the error comes from the second step, the state's template
  // lookup.
  EXPECT_THROW(BuscaFormularioParte(Run(), 1, "CEN", 7, report_, result), db::Error);
}

}  // namespace
}  // namespace documents
