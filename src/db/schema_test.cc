// The schema against the statements the program sends, exactly as the
// program writes them (values formatted in, trailing blanks included).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/error.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"

namespace db {
namespace {

using ::testing::ElementsAre;

// One database file per suite, copied from the schema template and named "schema", is shared by
// every test here; nothing clears rows between tests, so each test seeds tables the others leave
// alone.
class SchemaTest : public ::testing::Test {
 protected:
  // CreateFreshDatabase replaces any older "schema" file, so each run starts from the template's
  // tables.
  static void SetUpTestSuite() { path_ = new std::string(testing::CreateFreshDatabase("schema")); }
  static void TearDownTestSuite() { delete path_; }
  // Only the parameters of this test's own connection are filled in from the shared path; nothing
  // here calls Connect.
  void SetUp() override { connection_.params() = testing::EmbeddedParams(*path_); }

  // For statements that return no rows; the Query exists only for this call.
  void Run(const std::string& sql) {
    Query q(connection_);
    q.SetSql(sql);
    q.Execute();
  }

  // The first row's `column` as text, or "<no row>".
  std::string First(const std::string& sql, const std::string& column) {
    Query q(connection_);
    q.SetSql(sql);
    q.Open();
    // Eof straight after Open means an empty result, for example NUMEROPARTE=78 below; the
    // sentinel tells that apart from an empty value.
    return q.Eof() ? "<no row>" : q.FieldByName(column).AsString();
  }

  static std::string* path_;
  Connection connection_;
};

// Null until SetUpTestSuite runs; TearDownTestSuite frees only the string, and the file goes with
// the process folder at exit.
std::string* SchemaTest::path_ = nullptr;

TEST_F(SchemaTest, TemplateLookupsRunAsWritten) {
  Run("INSERT INTO CLIENTESTIPOSFACTURACION (EMPRESA, DELEGACION, TIPOFACTURACION, CLIENTE, OBRA, "
      "FORMULARIOPEDIDOS, FORMULARIOALBARANES, FORMULARIOFACTURAS, FORMULARIOCARGOS) "
      "VALUES (1, 'CEN', 'A', 'C1', 0, 'ped', 'alb', 'fac', 'car')");
  Run("INSERT INTO CLIENTESTIPOSFACTURACIONALMACEN (EMPRESA, DELEGACION, TIPOFACTURACION, ALMACEN, "
      "CLIENTE, OBRA, FORMULARIOALBARANES) VALUES (1, 'CEN', 'A', 'AL1', 'C1', 3, 'alb almacén')");
  Run("INSERT INTO TIPOSFACTURACION (EMPRESA, DELEGACION, TIPOFACTURACION, FORMULARIOFACTURAS) "
      "VALUES (1, 'CEN', 'A', 'factura tipo')");
  Run("INSERT INTO TIPOSPRESUPUESTO (EMPRESA, DELEGACION, TIPOPRESUPUESTO, FORMULARIO) "
      "VALUES (1, 'CEN', 'P', 'presupuesto')");
  Run("INSERT INTO TIPOSCOMPRA (EMPRESA, DELEGACION, TIPOCOMPRA, FORMULARIOPEDIDOS, "
      "FORMULARIOALBARANES, FORMULARIOFACTURAS) VALUES (1, 'CEN', 'K', 'cp', 'ca', 'cf')");
  // The part's state ABIERTO is also the key that PartesEstados is looked up by, so these two rows
  // chain state to print form.
  Run("INSERT INTO PARTESTRABAJOS (EMPRESA, DELEGACION, NUMEROPARTE, ESTADO) "
      "VALUES (1, 'CEN', 77, 'ABIERTO')");
  Run("INSERT INTO PARTESESTADOS (EMPRESA, DELEGACION, ESTADO, FORMULARIOIMPRESION) "
      "VALUES (1, 'CEN', 'ABIERTO', 'parte abierto')");

  // column is the name given to FieldByName, the AS alias where there is one; expected is compared
  // with First's result, so "<no row>" expects an empty result.
  struct Case {
    std::string sql;
    const char* column;
    const char* expected;
  };
  // Table names are spelled in mixed case as the program writes them, and unquoted identifiers
  // match whatever their case. The fourth case reads FORMULARIOPEDIDOS, which the TIPOSFACTURACION
  // insert left out, and expects ''.
  const Case cases[] = {
      {"SELECT FORMULARIOCARGOS AS DOCUMENTO FROM CLIENTESTIPOSFACTURACION WHERE Empresa = 1 AND "
       "Delegacion = 'CEN' AND TipoFacturacion = 'A' AND CLIENTE='C1' AND OBRA=0",
       "DOCUMENTO", "car"},
      {"SELECT FORMULARIOALBARANES AS DOCUMENTO FROM CLIENTESTIPOSFACTURACIONALMACEN WHERE Empresa "
       "= "
       "1 AND Delegacion = 'CEN' AND TipoFacturacion = 'A' AND ALMACEN='AL1' AND CLIENTE='C1' AND "
       "OBRA=3",
       "DOCUMENTO", "alb almacén"},
      {"SELECT FORMULARIOFACTURAS AS DOCUMENTO FROM TiposFacturacion WHERE Empresa = 1 AND "
       "Delegacion = 'CEN' AND TipoFacturacion = 'A' ",
       "DOCUMENTO", "factura tipo"},
      {"SELECT FORMULARIOPEDIDOS AS DOCUMENTO FROM TiposFacturacion WHERE Empresa = 1 AND "
       "Delegacion = 'CEN' AND TipoFacturacion = 'A' ",
       "DOCUMENTO", ""},
      {"SELECT FORMULARIO AS DOCUMENTO FROM TiposPresupuesto WHERE Empresa = 1 AND Delegacion = "
       "'CEN' AND TipoPresupuesto = 'P' ",
       "DOCUMENTO", "presupuesto"},
      {"SELECT FORMULARIOALBARANES AS DOCUMENTO FROM TiposCompra WHERE Empresa = 1 AND Delegacion "
       "= "
       "'CEN' AND TipoCompra = 'K' ",
       "DOCUMENTO", "ca"},
      {"SELECT ESTADO FROM PARTESTRABAJOS WHERE Empresa = 1 AND Delegacion = 'CEN' AND "
       "NUMEROPARTE=77 ",
       "ESTADO", "ABIERTO"},
      {"SELECT FORMULARIOIMPRESION AS DOCUMENTO FROM PartesEstados WHERE Empresa = 1 AND "
       "Delegacion "
       "= 'CEN' AND Estado = 'ABIERTO' ",
       "DOCUMENTO", "parte abierto"},
      {"SELECT ESTADO FROM PARTESTRABAJOS WHERE Empresa = 1 AND Delegacion = 'CEN' AND "
       "NUMEROPARTE=78 ",
       "ESTADO", "<no row>"},
  };
  // SCOPED_TRACE names the failing statement, and EXPECT rather than ASSERT lets the remaining
  // cases still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(First(c.sql, c.column), c.expected);
  }
}

TEST_F(SchemaTest, TemplateLoadKeepsItsBytesAndJoinsThePrinter) {
  // A gzip header and a UTF-8 byte order mark: bytes no text conversion may touch.
  const std::string design = std::string("\x1F\x8B\x08\x00\xEF\xBB\xBF\x00\xF1\x80", 10);
  // The design goes in as a bound byte parameter rather than being formatted into the text.
  Query insert(connection_);
  insert.SetSql(
      "INSERT INTO SistemaCFGDocumentos (TIPODOC, NOMBRE, DISENYO, DOTMATRIX, COPIAS) "
      "VALUES (8, :nombre, :disenyo, 0, 2)");
  // The non-ASCII name must survive unchanged, because the printer row and the WHERE clause below
  // match it as literal text.
  insert.SetString("nombre", "Albarán");
  insert.SetBytes("disenyo", design);
  insert.Execute();
  Run("INSERT INTO SISTEMAUSUARIOS (USUARIO) VALUES ('ANA')");
  Run("INSERT INTO sistemausuariosimpresoras (usuario, tipodoc, nombredoc, EMPRESA, impresora, "
      "impresiondirecta) VALUES ('ANA', 8, 'Albarán', 1, 'Oficina', 1)");

  EXPECT_EQ(First("SELECT * FROM SISTEMAUSUARIOS WHERE upper(USUARIO) = 'ANA'", "USUARIO"), "ANA");
  // %s is filled in per user by replacing the text. FIRST 1 keeps one row, and LEFT JOIN keeps the
  // document row when the user has no printer row.
  const std::string load =
      "SELECT FIRST 1 t1.*, t2.impresora, t2.impresiondirecta FROM SistemaCFGDocumentos T1 LEFT "
      "JOIN sistemausuariosimpresoras T2 ON (t2.usuario = '%s' AND t2.tipodoc = t1.tipodoc AND "
      "t2.nombredoc = t1.nombre AND T2.EMPRESA = 1) WHERE t1.TipoDoc = 8 AND t1.Nombre = 'Albarán'";
  // Only ANA has a printer row; LUIS exists nowhere, so for him the join finds nothing.
  for (const char* user : {"ANA", "LUIS"}) {
    SCOPED_TRACE(user);
    std::string sql = load;
    sql.replace(sql.find("%s"), 2, user);
    Query q(connection_);
    q.SetSql(sql);
    q.Open();
    // ASSERT ends the whole test on an empty result, since the reads below need a row.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("Disenyo").AsBytes(), design);
    EXPECT_EQ(q.FieldByName("COPIAS").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("DOTMATRIX").AsInteger(), 0);
    const bool assigned = std::string(user) == "ANA";
    // For LUIS the joined columns come back empty, and the test expects them to read as '' and 0.
    EXPECT_EQ(q.FieldByName("Impresora").AsString(), assigned ? "Oficina" : "");
    EXPECT_EQ(q.FieldByName("ImpresionDirecta").AsInteger(), assigned ? 1 : 0);
  }
}

TEST_F(SchemaTest, SettingsProcedureStoresReplacesAndRemoves) {
  Query write(connection_);
  // One prepared call is reused, changing only the bound parameters between Execute calls.
  write.SetSql("EXECUTE PROCEDURE SYS_SETTING_ADDVALUE (:PKEY,:PVALUE)");
  const std::string read = "SELECT * FROM SISTEMACONFIG WHERE Clave = 'us Fondo'";
  write.SetString("pkey", "us Fondo");
  write.SetString("pvalue", "rojo");
  write.Execute();
  EXPECT_EQ(First(read, "valor"), "rojo");
  // Same key, new value: the read sees "verde", so the call replaces the value rather than adding
  // a second one.
  write.SetString("pvalue", "verde");
  write.Execute();
  EXPECT_EQ(First(read, "valor"), "verde");
  // The longest value it takes: 16,383 characters, each one byte in WIN1252.
  const std::string longest(16383, 'n');
  write.SetString("pvalue", longest);
  write.Execute();
  EXPECT_EQ(First(read, "valor"), longest);
  // Empty means "not set": the row goes.
  write.SetString("pvalue", "");
  write.Execute();
  EXPECT_EQ(First(read, "valor"), "<no row>");
  // "x" is stored first so that the null case starts from an existing row; SetNull must then
  // remove it as the empty string did.
  write.SetString("pvalue", "x");
  write.Execute();
  write.SetNull("pvalue");
  write.Execute();
  EXPECT_EQ(First(read, "valor"), "<no row>");

  // SISTEMACONFIGB is written directly, not through the procedure.
  Run("INSERT INTO SISTEMACONFIGB (CLAVE, VALOR) VALUES ('us Largo', 'texto')");
  EXPECT_EQ(First("SELECT * FROM SISTEMACONFIGB WHERE Clave = 'us Largo'", "valor"), "texto");
  // Inserted as 2 then 1, so only the ORDER BY makes 1 come first; First returns text, hence "1".
  Run("INSERT INTO SISTEMAEMPRESAS (EMPRESA) VALUES (2)");
  Run("INSERT INTO SISTEMAEMPRESAS (EMPRESA) VALUES (1)");
  EXPECT_EQ(First("SELECT * FROM SISTEMAEMPRESAS ORDER BY EMPRESA", "EMPRESA"), "1");
}

TEST_F(SchemaTest, RegistryStatementsRunAsWritten) {
  Query add_key(connection_);
  add_key.SetSql("SELECT ID FROM SP_REG_ADDKEY(:PPARENT,:PKEY,:PVALUE)");
  // Parent 0, as the writer helper uses for the root key.
  add_key.SetInteger("PPARENT", 0);
  add_key.SetString("PKEY", "User");
  add_key.SetString("PVALUE", "");
  add_key.Open();
  const int64_t user = add_key.FieldByName("ID").AsInteger();
  // Closed before the parameter changes and the same query opens again.
  add_key.Close();
  // Key names compare exactly: "user" is another key.
  add_key.SetString("PKEY", "user");
  add_key.Open();
  EXPECT_NE(add_key.FieldByName("ID").AsInteger(), user);
  add_key.Close();

  Query add_value(connection_);
  add_value.SetSql("SELECT ID FROM SP_REG_ADDVALUE(:PPARENT,:PKEY,:PVALUE)");
  add_value.SetInteger("PPARENT", user);
  add_value.SetString("PKEY", "Color");
  // The quote is harmless as a bound parameter; the formatted UPDATE below has to double it
  // instead ('it''s ñ').
  add_value.SetString("PVALUE", "it's");
  add_value.Open();
  const int64_t color = add_value.FieldByName("ID").AsInteger();
  add_value.Close();

  Query by_name(connection_);
  by_name.SetSql(
      "SELECT IDENTIFICADOR, PADRE, CLAVE, TIPOCLAVE,  CAST(VALOR AS BLOB SUB_TYPE TEXT) AS VALOR "
      "FROM SISTEMAREGISTRO WHERE PADRE = :PADRE AND CLAVE = :CLAVE AND TIPOCLAVE = :TIPOCLAVE");
  by_name.SetInteger("padre", user);
  by_name.SetString("clave", "Color");
  // The lookup finds the row only if SP_REG_ADDVALUE stores values with TIPOCLAVE 1.
  by_name.SetInteger("tipoclave", 1);
  by_name.Open();
  ASSERT_FALSE(by_name.Eof());
  EXPECT_EQ(by_name.FieldByName("IDENTIFICADOR").AsInteger(), color);
  EXPECT_EQ(by_name.FieldByName("VALOR").AsString(), "it's");
  by_name.Close();

  Run("UPDATE SistemaRegistro SET Valor='it''s ñ' WHERE Identificador=" + std::to_string(color));
  Query reporter(connection_);
  reporter.SetSql(
      "SELECT Identificador, Clave, Valor FROM SistemaRegistro WHERE Padre = :padre AND TipoClave "
      "= :tipoclave");
  reporter.SetInteger("padre", user);
  reporter.SetInteger("tipoclave", 1);
  std::vector<std::string> values;
  // Collects every row; ElementsAre then requires exactly one, so the UPDATE replaced the value
  // rather than adding a row.
  for (reporter.Open(); !reporter.Eof(); reporter.Next()) {
    values.push_back(reporter.FieldByName("clave").AsString() + "=" +
                     reporter.FieldByName("valor").AsString());
  }
  EXPECT_THAT(values, ElementsAre("Color=it's ñ"));

  // Each "\\" in the C++ literal is a single backslash, so the SQL gets '\User' and the expected
  // path is \User\Color.
  EXPECT_EQ(First("SELECT * FROM SP_REG_PRELOADKEY(" + std::to_string(user) +
                      ",'\\User') ORDER BY PARENT",
                  "PATH"),
            "\\User\\Color");
  // GEN_ID advances the generator by one on every call; only a non-empty result is checked.
  EXPECT_NE(First("SELECT GEN_ID(GEN_SISTEMAREGISTRO, 1) FROM RDB$DATABASE", "GEN_ID"), "");
  Run("DELETE FROM SistemaRegistro WHERE Identificador=" + std::to_string(color));
  // COUNT(*) is read as text, hence "0".
  EXPECT_EQ(
      First("SELECT COUNT(*) AS N FROM SistemaRegistro WHERE Padre = " + std::to_string(user), "N"),
      "0");
}

}  // namespace
}  // namespace db
