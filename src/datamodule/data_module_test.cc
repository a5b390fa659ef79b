/*
 * Tests the data module inside a throwaway folder that poses as the program's folder, so the
 * module's INI file and run log live in a per-test directory. Most tests drive ConfigureConnection
 * or DataModuleCreate, then read the log back byte by byte as Windows-1252 lines ended by CR LF.
 * One test connects to a fresh embedded database, and another to a server named in the
 * environment, skipped when none is set.
 */
#include "datamodule/data_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/error.h"
#include "db/testing/fresh_database.h"
#include "platform/codepage.h"
#include "platform/integer_text.h"
#include "platform/line_file.h"

namespace datamodule {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A folder standing in for the program's folder: the data module believes
// the executable is <dir>/pelprint.
class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep folders apart across parallel processes and across
    // tests.
    dir_ = (fs::temp_directory_path() /
            ("data_module_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    state_.LogEnabled = true;
    // Clearing the password variables makes the expected passwords independent of the caller's
    // environment.
    for (const char* v : {"PELPRINT_SYSDBA_PASSWORD", "PELPRINT_SYSDBA_PARAM_PASSWORD", "PELPRINT_USER_PASSWORD"}) {
      ::unsetenv(v);
    }
  }
  void TearDown() override {
    state_.LogEnabled = false;
    // Write permission is restored first, because one test makes the folder read-only and
    // remove_all could not empty it otherwise.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  std::string exe() const { return dir_ + "/pelprint"; }
  void WriteIni(const std::string& text) const { std::ofstream(dir_ + "/pelprint.ini", std::ios::binary) << text; }
  std::string LogBytes() const {
    std::ifstream in(dir_ + "/pelprint.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The log's lines in UTF-8; each must end with CR LF.
  std::vector<std::string> LogLines() const {
    const std::string bytes = LogBytes();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
      const size_t end = bytes.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "line without CR LF";
      if (end == std::string::npos) break;
      // Decoding each line lets assertions compare against UTF-8 literals such as "configuración".
      lines.push_back(platform::Cp1252ToUtf8(bytes.substr(start, end - start)));
      start = end + 2;
    }
    return lines;
  }

  std::string dir_;
  platform::NameValueList parameters_;
  documents::RunState state_;
  // No printers; the report formats in Spanish.
  platform::PrinterList printers_;
  const platform::RegionalFormats regional_ = platform::RegionalFormatsFor("es_ES");
};

TEST_F(DataModuleTest, ConfiguresTheConnectionFromTheIniFileOrTheParameters) {
  struct Case {
    const char* label;
    std::optional<std::string> ini;  // nullopt: no INI file
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string host, database, protocol;
    int port;
    std::string user, password, out_dir;  // out_dir: "@" stands for the folder
  };
  // Notable rows: lowercase sysdba and Firebird-1.5 miss the exact-match branches. An INI file
  // that exists wins over every parameter. The hex rows give 3055, the default, because 0x0BEF is
  // 3055. The binary INI reads as empty, and the parameter rows take "localhost" as their default
  // host.
  const Case cases[] = {
      {"empty INI", "", {}, "127.0.0.1", "pelumar", "firebird", 3055, "TERVADYNE", "q7vxk2#pt9#40", "@/"},
      {"firebird-1.5", "[GENERAL]\ndbprotocol=firebird-1.5\ndbuser=ANA\n", {}, "127.0.0.1", "pelumar",
       "firebird", 3055, "ANA", "tollgrane", "@/"},
      {"SYSDBA by INI", "[GENERAL]\ndbuser=SYSDBA\n", {}, "127.0.0.1", "pelumar", "firebird", 3055, "SYSDBA",
       "tollgrane", "@/"},
      {"sysdba in lower case", "[GENERAL]\ndbuser=sysdba\n", {}, "127.0.0.1", "pelumar", "firebird", 3055,
       "sysdba", "q7vxk2#pt9#40", "@/"},
      {"Firebird-1.5 is another protocol", "[GENERAL]\ndbprotocol=Firebird-1.5\n", {}, "127.0.0.1", "pelumar",
       "Firebird-1.5", 3055, "TERVADYNE", "q7vxk2#pt9#40", "@/"},
      {"INI beats parameters", "[GENERAL]\ndbname=x\n", {{"host", "h"}, {"user", "SYSDBA"}}, "127.0.0.1", "x",
       "firebird", 3055, "TERVADYNE", "q7vxk2#pt9#40", "@/"},
      {"names in any case", "[general]\r\nDBNAME = otra \r\nDbPort=0x0BEF\r\n", {}, "127.0.0.1", "otra",
       "firebird", 3055, "TERVADYNE", "q7vxk2#pt9#40", "@/"},
      {"hex port", "[GENERAL]\ndbport=0X0bef\n", {}, "127.0.0.1", "pelumar", "firebird", 3055, "TERVADYNE",
       "q7vxk2#pt9#40", "@/"},
      {"letters as port", "[GENERAL]\ndbport=abc\n", {}, "127.0.0.1", "pelumar", "firebird", 3055, "TERVADYNE",
       "q7vxk2#pt9#40", "@/"},
      {"empty port", "[GENERAL]\ndbport=\n", {}, "127.0.0.1", "pelumar", "firebird", 3055, "TERVADYNE",
       "q7vxk2#pt9#40", "@/"},
      {"decimal port", "[GENERAL]\ndbport=1\n", {}, "127.0.0.1", "pelumar", "firebird", 1, "TERVADYNE",
       "q7vxk2#pt9#40", "@/"},
      {"empty host", "[GENERAL]\ndbhost=\n", {}, "", "pelumar", "firebird", 3055, "TERVADYNE",
       "q7vxk2#pt9#40", "@/"},
      {"outdir without separator", "[GENERAL]\noutdir=@/a/b/c\n", {}, "127.0.0.1", "pelumar", "firebird", 3055,
       "TERVADYNE", "q7vxk2#pt9#40", "@/a/b/c/"},
      {"outdir with separator", "[GENERAL]\noutdir=@/o/\n", {}, "127.0.0.1", "pelumar", "firebird", 3055,
       "TERVADYNE", "q7vxk2#pt9#40", "@/o/"},
      {"empty outdir", "[GENERAL]\noutdir=\n", {}, "127.0.0.1", "pelumar", "firebird", 3055, "TERVADYNE",
       "q7vxk2#pt9#40", "/"},
      {"password keys", "[GENERAL]\ndbuser=SYSDBA\nsysdbapassword=masterkey\n", {}, "127.0.0.1", "pelumar",
       "firebird", 3055, "SYSDBA", "masterkey", "@/"},
      {"binary INI", std::string("\x00\xFF[GENERAL\x01\nd\x00=", 12), {}, "127.0.0.1", "pelumar", "firebird",
       3055, "TERVADYNE", "q7vxk2#pt9#40", "@/"},
      {"no INI", std::nullopt, {}, "localhost", "pelumar", "firebird", 3055, "TERVADYNE", "q7vxk2#pt9#40", "@/"},
      {"no INI, SYSDBA", std::nullopt, {{"user", "SYSDBA"}}, "localhost", "pelumar", "firebird", 3055, "SYSDBA",
       "#vientoclaro44190#", "@/"},
      {"no INI, parameters", std::nullopt,
       {{"host", "db.example"}, {"schema", "otra"}, {"port", "1"}, {"protocol", "firebird-3.0"}, {"user", "ANA"},
        {"outdir", "/ignored"}},
       "db.example", "otra", "firebird-3.0", 1, "ANA", "q7vxk2#pt9#40", "@/"},
      {"no INI, firebird-1.5", std::nullopt, {{"protocol", "firebird-1.5"}, {"user", "SYSDBA"}}, "localhost",
       "pelumar", "firebird", 3055, "SYSDBA", "tollgrane", "@/"},
  };
  auto expand = [&](std::string text) {
    // Replaces every '@', so INI texts and expected folders can name the per-test directory.
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir_);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removed each round, so a case with no INI file is not affected by the case before it.
    fs::remove(dir_ + "/pelprint.ini");
    if (c.ini) WriteIni(expand(*c.ini));
    platform::NameValueList parameters;
    for (const auto& [name, value] : c.parameters) parameters.SetValue(name, value);
    // A new module per case, because ConfigureConnection writes into the module's own connection
    // settings.
    TDM1 dm(parameters, exe(), state_, printers_, regional_);
    dm.ConfigureConnection();  // connecting would only knock at the test server's door
    const db::ConnectionParams& p = dm.ZConnection.params();
    EXPECT_EQ(p.host, c.host);
    EXPECT_EQ(p.database, c.database);
    EXPECT_EQ(p.protocol, c.protocol);
    EXPECT_EQ(p.port, c.port);
    EXPECT_EQ(p.user, c.user);
    EXPECT_EQ(p.password, c.password);
    EXPECT_EQ(dm.OutDir, expand(c.out_dir));
    // Also checks that ConfigureConnection created the folder, including nested ones such as
    // a/b/c.
    EXPECT_TRUE(fs::is_directory(dm.OutDir));
    const std::vector<std::string> lines = LogLines();
    // Exactly two lines, the source line and the output folder line, because ConfigureConnection
    // stops before the connect steps.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.ini ? "Leyendo configuración de la base de datos de " + dir_ + "/pelprint.ini"
                              : "Leyendo configuración de la base de datos desde parametros");
    EXPECT_EQ(lines[1], "Comprobando directorio de Salida:" + expand(c.out_dir));
    // No logged byte sequence may contain the chosen password.
    EXPECT_THAT(LogBytes(), Not(HasSubstr(c.password)));
  }
}

TEST_F(DataModuleTest, LogsTheConnectionStepsInOrderAndConnectsEmbedded) {
  const std::string database = db::testing::CreateFreshDatabase("data_module_embedded");
  // An empty dbhost selects the embedded engine on the fresh database file.
  WriteIni("[GENERAL]\r\ndbhost=\r\ndbname=" + database + "\r\ndbuser=SYSDBA\r\noutdir=" + dir_ + "/out\r\n");
  // The old contents must be gone afterwards, which the last assertion checks.
  std::ofstream(dir_ + "/pelprint.log") << "previous run";
  {
    TDM1 dm(parameters_, exe(), state_, printers_, regional_);
    dm.DataModuleCreate();
    ASSERT_TRUE(dm.ZConnection.Connected());
    // "Host = " shows that the empty host is logged as it is.
    EXPECT_THAT(LogLines(), ElementsAre("Leyendo configuración de la base de datos de " + dir_ + "/pelprint.ini",
                                        "Comprobando directorio de Salida:" + dir_ + "/out/",
                                        "Conectando a la base de datos", "Host = ", "Database = " + database,
                                        "Port = 3055", "Protocol = firebird", "Conexión establecida"));

    // Writes commit through this connection: it is not read-only.
    dm.Query("SELECT COUNT(*) AS N FROM SISTEMAEMPRESAS");
    // Inserting and then reading back through the module's connection shows it accepts writes and
    // returns the non-ASCII name unchanged.
    db::Query insert(dm.ZConnection);
    insert.SetSql("INSERT INTO SISTEMAEMPRESAS (EMPRESA, NOMBRE) VALUES (:e, :n)");
    insert.SetInteger("e", 1);
    insert.SetString("n", "Año €");
    insert.Execute();
    std::unique_ptr<db::Query> read = dm.Query("SELECT NOMBRE FROM SISTEMAEMPRESAS WHERE EMPRESA = 1");
    EXPECT_EQ(read->FieldByName("NOMBRE").AsString(), "Año €");
    read.reset();
    // A query on a missing table raises db::Error from Query itself, because the statement is
    // opened there.
    EXPECT_THROW(dm.Query("SELECT * FROM NO_SUCH_TABLE"), db::Error);

    dm.ZConnection.Disconnect();  // the program disconnects before releasing the module
  }
  const std::vector<std::string> lines = LogLines();
  // The destructor's handler still appends its line, even though the connection was closed first.
  EXPECT_EQ(lines.back(), "Desconectando de la base de datos");
  const std::string bytes = LogBytes();
  // ó appears as its single Windows-1252 byte, not as UTF-8.
  EXPECT_THAT(bytes, HasSubstr("Leyendo configuraci\xF3n"));
  EXPECT_THAT(bytes, HasSubstr("Conexi\xF3n establecida\r\n"));
  EXPECT_THAT(bytes, Not(HasSubstr("previous run")));
}

TEST_F(DataModuleTest, FailedConnectionIsLoggedAndNotRaised) {
  const std::string missing = dir_ + "/no-such.fdb";
  WriteIni("[GENERAL]\ndbhost=\ndbname=" + missing + "\ndbuser=SYSDBA\n");
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  EXPECT_NO_THROW(dm.DataModuleCreate());
  EXPECT_FALSE(dm.ZConnection.Connected());
  const std::vector<std::string> lines = LogLines();
  // Eight lines: source, output folder, the connect header, four settings, then the error in place
  // of the success line.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_THAT(lines[7], StartsWith("Error durante la conexión: "));
  EXPECT_THAT(lines[7], HasSubstr("no-such.fdb"));
  // The SYSDBA password must not appear in the log, not even inside the error text.
  EXPECT_THAT(LogBytes(), Not(HasSubstr("tollgrane")));
}

TEST_F(DataModuleTest, PortThatIsNoIntegerEscapesAndLeavesNoUsableConnection) {
  // schema is read before port, so the failure happens after some settings are set; the guard must
  // still leave database empty.
  parameters_.SetValue("port", "abc");
  parameters_.SetValue("schema", "otra");
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  EXPECT_THROW(dm.DataModuleCreate(), platform::ConversionError);
  EXPECT_THAT(LogLines(), ElementsAre("Leyendo configuración de la base de datos desde parametros"));
  EXPECT_EQ(dm.ZConnection.params().database, "");
  EXPECT_EQ(dm.ZConnection.params().password, "");
  // With database cleared, Connect raises instead of reaching any database.
  EXPECT_THROW(dm.ZConnection.Connect(), db::Error);
}

TEST_F(DataModuleTest, LogIsEmptiedAtStartAndWrittenOnlyWhenSwitchedOn) {
  // Logging is off from the start, but the log is still emptied when the module configures.
  state_.LogEnabled = false;
  // A port of 1 is a valid integer, so configuration completes without throwing.
  parameters_.SetValue("port", "1");
  std::ofstream(dir_ + "/pelprint.log") << "junk";
  {
    TDM1 dm(parameters_, exe(), state_, printers_, regional_);
    dm.DataModuleCreate();
    dm.Log("nothing");
  }
  EXPECT_TRUE(fs::exists(dir_ + "/pelprint.log"));
  // Zero bytes: the old content was truncated, and neither the module's lines nor "nothing" were
  // written.
  EXPECT_EQ(fs::file_size(dir_ + "/pelprint.log"), 0u);

  state_.LogEnabled = true;
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  // Setting logfile_name by hand lets InitLog and Log run without ConfigureConnection.
  dm.logfile_name = dir_ + "/pelprint.log";
  dm.InitLog();
  dm.Log("before");
  fs::remove(dm.logfile_name);  // deleted during the run: the next line creates it again
  dm.Log("Parámetro:cliente = ñ");
  // Only the line after the removal remains, because Log opens the file again for each line.
  EXPECT_EQ(LogBytes(), "Par\xE1metro:cliente = \xF1\r\n");
}

TEST_F(DataModuleTest, LogLinesAreWindows1252WithCrLf) {
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  dm.logfile_name = dir_ + "/pelprint.log";
  dm.InitLog();
  dm.Log("Impresora Nº1: € Łx");
  dm.Log("Host = ");
  dm.Log("");
  // º and € become single bytes, Ł has no Windows-1252 byte and becomes '?', and an empty line is
  // just CR LF. The literal is split so that the '1' is not read as part of the \xBA escape.
  EXPECT_EQ(LogBytes(), "Impresora N\xBA" "1: \x80 ?x\r\nHost = \r\n\r\n");
}

TEST_F(DataModuleTest, LogPathLongerThanTheOldWindowsLimitWorks) {
  // Two 120-character segments push the log path past 259 characters.
  const std::string folder = dir_ + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
  fs::create_directories(folder);
  TDM1 dm(parameters_, folder + "/pelprint", state_, printers_, regional_);
  dm.ConfigureConnection();
  ASSERT_GT(dm.logfile_name.size(), 259u);
  dm.Log("Conectando a la base de datos");
  std::ifstream in(dm.logfile_name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // EndsWith is used because ConfigureConnection has already written its own lines before this
  // one.
  EXPECT_THAT(bytes, ::testing::EndsWith("\r\nConectando a la base de datos\r\n"));
}

TEST_F(DataModuleTest, LogFailuresRaiseAndTheDestroyHandlerSwallowsThem) {
  // Root ignores the folder's permissions, so the expected failures would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  // InitLog cannot create the log in the read-only folder, and its IoError escapes
  // DataModuleCreate.
  EXPECT_THROW(dm.DataModuleCreate(), platform::IoError);
  EXPECT_THROW(dm.Log("x"), platform::IoError);
  // The destroy handler must not throw, even though its own log line fails.
  EXPECT_NO_THROW(dm.DataModuleDestroy());
}

TEST_F(DataModuleTest, LogFailuresNameTheFile) {
  TDM1 dm(parameters_, dir_ + "/no/such/folder/pelprint", state_, printers_, regional_);
  EXPECT_THAT([&] { dm.DataModuleCreate(); },
              ::testing::ThrowsMessage<platform::IoError>(HasSubstr(dir_ + "/no/such/folder/pelprint.log")));
  EXPECT_NO_THROW(dm.DataModuleDestroy());
}

TEST_F(DataModuleTest, DestroyHandlerLogsEvenWithoutConnectionAndRunsOnce) {
  parameters_.SetValue("port", "1");
  {
    TDM1 dm(parameters_, exe(), state_, printers_, regional_);
    dm.DataModuleCreate();
    dm.DataModuleDestroy();
  }
  const std::vector<std::string> lines = LogLines();
  // Exactly once, even though DataModuleDestroy runs explicitly and then again from the
  // destructor.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Desconectando de la base de datos"), 1);
  EXPECT_EQ(lines.back(), "Desconectando de la base de datos");
}

TEST_F(DataModuleTest, OutputFolderThatCannotBeCreatedIsIgnored) {
  // The folder cannot be created under /proc; OutDir still keeps the value, and creation does not
  // throw.
  WriteIni("[GENERAL]\ndbport=1\noutdir=/proc/pelprint-cannot-exist\n");
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  EXPECT_NO_THROW(dm.DataModuleCreate());
  EXPECT_EQ(dm.OutDir, "/proc/pelprint-cannot-exist/");
  EXPECT_EQ(LogLines().at(1), "Comprobando directorio de Salida:/proc/pelprint-cannot-exist/");
}

TEST_F(DataModuleTest, DocumentTypeReadsTipodoc) {
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  EXPECT_EQ(dm.DocumentType(), -1);
  parameters_.SetValue("tipodoc", "CTALBARANVENTA");
  // The name matches in any letter case.
  EXPECT_EQ(dm.DocumentType(), 8);
  parameters_.SetValue("tipodoc", "ctTicket");
  EXPECT_EQ(dm.DocumentType(), 10);
}

TEST(PasswordRuleTest, ChoosesByProtocolUserAndSource) {
  // Distinct one-letter passwords show which branch of the rule each case took.
  const platform::ConnectionPasswords passwords{"S", "P", "U"};
  struct Case {
    const char* protocol;
    const char* user;
    ConnectionSource source;
    const char* password;
    const char* protocol_after;
  };
  // Rows cover the protocol override for any user, the SYSDBA password split by source, and
  // case-sensitive misses for "sysdba" and "FIREBIRD-1.5", which keep their protocol.
  const Case cases[] = {
      {"firebird-1.5", "ANA", ConnectionSource::kIniFile, "S", "firebird"},
      {"firebird-1.5", "SYSDBA", ConnectionSource::kParameters, "S", "firebird"},
      {"firebird", "SYSDBA", ConnectionSource::kIniFile, "S", "firebird"},
      {"firebird", "SYSDBA", ConnectionSource::kParameters, "P", "firebird"},
      {"firebird-3.0", "sysdba", ConnectionSource::kParameters, "U", "firebird-3.0"},
      {"FIREBIRD-1.5", "ANA", ConnectionSource::kIniFile, "U", "FIREBIRD-1.5"},
      {"firebird", "TERVADYNE", ConnectionSource::kIniFile, "U", "firebird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.user);
    db::ConnectionParams params;
    params.protocol = c.protocol;
    params.user = c.user;
    ApplyPasswordRule(params, c.source, passwords);
    EXPECT_EQ(params.password, c.password);
    EXPECT_EQ(params.protocol, c.protocol_after);
  }
}

TEST_F(DataModuleTest, ConnectsToTheServerWithThePasswordSetting) {
  const std::optional<db::ConnectionParams> server = db::testing::ServerParams();
  // Runs only when the environment names a test server.
  if (!server) GTEST_SKIP() << "PELPRINT_FB_SERVER_DB is not set";
  // The server's password goes in through the INI file's userpassword key.
  WriteIni("[GENERAL]\ndbhost=" + server->host + "\ndbport=" + std::to_string(server->port) +
           "\ndbname=" + server->database + "\ndbuser=" + server->user + "\nuserpassword=" + server->password +
           "\n");
  TDM1 dm(parameters_, exe(), state_, printers_, regional_);
  dm.DataModuleCreate();
  EXPECT_TRUE(dm.ZConnection.Connected());
  EXPECT_EQ(LogLines().back(), "Conexión establecida");
  // The password that came from the INI file must not reach the log.
  EXPECT_THAT(LogBytes(), Not(HasSubstr(server->password)));
}

}  // namespace
}  // namespace datamodule
