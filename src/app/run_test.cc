// Runs the built program the way the suite does: a copy of the binary with
// its INI file in a folder of its own, checked by standard output, exit code
// and the exact bytes of the run log.
#include "platform/testing/silent_scheduler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/testing/installation.h"
#include "db/testing/fresh_database.h"
#include "platform/codepage.h"

namespace {

namespace fs = std::filesystem;
using app::testing::Installation;
using app::testing::ReadFile;
using app::testing::RunResult;
using app::testing::Start;
using app::testing::TestDir;
using app::testing::Wait;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Each test builds its own Installation in TestDir(), but all tests share one database file,
// created once per suite; tests that need a changed or moved file work on a copy of it.
class RunTest : public ::testing::Test {
 protected:
  // The file is created before any test of the suite runs; only its path is kept, on the heap, and
  // TearDownTestSuite frees that string.
  static void SetUpTestSuite() { database_ = new std::string(db::testing::CreateFreshDatabase("run_test")); }
  static void TearDownTestSuite() { delete database_; }

  // An empty dbhost gives the embedded run that ConnectionLines describes. The lines end in CRLF,
  // and output goes to TestDir()/out, the folder the connection lines check as p.dir() + "/out/".
  std::string EmbeddedIni() const {
    return "[GENERAL]\r\ndbhost=\r\ndbname=" + *database_ + "\r\ndbuser=SYSDBA\r\noutdir=" + TestDir() +
           "/out\r\n";
  }
  // The log lines of the connection step of an embedded run.
  std::vector<std::string> ConnectionLines(const Installation& p) const {
    // These are UTF-8 strings. FinishedRunWritesTheResultLineAndTheWholeLog converts each one to
    // Windows-1252 before comparing raw log bytes, while other tests compare them with LogLines as
    // they stand.
    return {"Leyendo configuración de la base de datos de " + p.dir() + "/pelprint.ini",
            "Comprobando directorio de Salida:" + p.dir() + "/out/",
            "Conectando a la base de datos",
            "Host = ",
            "Database = " + *database_,
            "Port = 3055",
            "Protocol = firebird",
            "Conexión establecida"};
  }

  // Null until SetUpTestSuite runs, so fixture helpers that dereference it are usable only inside
  // tests.
  static std::string* database_;
};
std::string* RunTest::database_ = nullptr;

TEST_F(RunTest, FinishedRunWritesTheResultLineAndTheWholeLog) {
  Installation p(TestDir());
  p.WriteIni(EmbeddedIni());
  // ctTicket is not among the admitted document types, so the log says so. The run still exits
  // with 0 and prints the result line "0\r\n".
  const RunResult r = p.Run({"-log", "-tipodoc", "ctTicket", "-empresa", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_EQ(r.err, "");
  // Connection lines first, then the parameter lines in command-line order. "copias = 0" is logged
  // although -copias was not given.
  std::string expected;
  for (const std::string& line : ConnectionLines(p)) expected += platform::Utf8ToCp1252(line) + "\r\n";
  expected +=
      "Par\xE1metro:tipodoc = ctTicket\r\n"
      "Par\xE1metro:empresa = 1\r\n"
      "Par\xE1metro:copias = 0\r\n"
      "Iniciando impresi\xF3n\r\n"
      "Comprobando tipo de documento\r\n"
      "Tipo de documento ctTicket = 10\r\n"
      "Cantidad de impresoras detectadas : 0\r\n"
      "El tipo de documento no corresponde con ninguno de los admitidos.\r\n"
      "Finalizando impresi\xF3n\r\n"
      "Desconectando de la base de datos\r\n";
  // Comparing whole bytes also checks the CRLF endings and the single-byte encoding, which
  // LogLines would hide.
  EXPECT_EQ(p.LogBytes(), expected);
}

TEST_F(RunTest, CommandLineCasesReachTheParameterLines) {
  Installation p(TestDir());
  p.WriteIni(EmbeddedIni());
  struct Case {
    std::vector<std::string> args;
    // An empty args list (checked at the loop) also expects an empty log, whatever this field
    // holds.
    std::vector<std::string> parameter_lines;  // nullopt-like: {"<no log>"} when logging stays off
  };
  // What the cases fix: -log is found anywhere, in any case, even as another switch's value
  // ("-serie -log"), but "--log" does not count. A token after a name is its value even when it
  // starts with "-", and it is then read as a name too: "-obra -5 -cliente C1" logs obra = -5, 5 =
  // -cliente and cliente = C1. Names fold case and drop inner dashes, values are trimmed, and the
  // last repeat wins. A blank or missing last value removes the name. An empty token is skipped.
  // -copias is logged as 0 where it appeared. Characters outside Windows-1252 become "?", and
  // password names and values are masked.
  const Case cases[] = {
      {{}, {}},
      {{"-LOG"}, {"Parámetro:copias = 0"}},
      {{"-log", "-a", "1", "-copias", "3", "-b", "2"},
       {"Parámetro:a = 1", "Parámetro:copias = 0", "Parámetro:b = 2"}},
      {{"--log", "x"}, {"<no log>"}},
      {{"-serie", "-log"}, {"Parámetro:serie = -log", "Parámetro:copias = 0"}},
      {{"-log", "-a", "-b", "5"}, {"Parámetro:a = -b", "Parámetro:b = 5", "Parámetro:copias = 0"}},
      {{"-log", "-obra", "-5", "-cliente", "C1"},
       {"Parámetro:obra = -5", "Parámetro:5 = -cliente", "Parámetro:cliente = C1", "Parámetro:copias = 0"}},
      {{"-log", "-serie", "A", "-x", "1", "-serie"}, {"Parámetro:x = 1", "Parámetro:copias = 0"}},
      {{"-log", "-cliente", "C1", "-cliente", "   "}, {"Parámetro:copias = 0"}},
      {{"-log", "-serie", "", "X"}, {"Parámetro:serie = X", "Parámetro:copias = 0"}},
      {{"-log", "-Serie", "A", "-SERIE", "B"}, {"Parámetro:serie = B", "Parámetro:copias = 0"}},
      {{"-log", "-Fecha-Desde", " 01/02/2024\t"}, {"Parámetro:fechadesde = 01/02/2024", "Parámetro:copias = 0"}},
      {{"-log", "-nombre", "  Ana  María "}, {"Parámetro:nombre = Ana  María", "Parámetro:copias = 0"}},
      {{"-log", "-filtro", "a=b", "-a=b", "x"},
       {"Parámetro:filtro = a=b", "Parámetro:a = b=x", "Parámetro:copias = 0"}},
      {{"-log", "-", "x"}, {"Parámetro: = x", "Parámetro:copias = 0"}},
      {{"-log", "-cliente", "\xD1"}, {"Parámetro:cliente = Ñ", "Parámetro:copias = 0"}},
      {{"-log", "-cliente", "€Łx"}, {"Parámetro:cliente = €?x", "Parámetro:copias = 0"}},
      {{"-log", "-dbpassword", "s3cr3t", "-AutoLoginPassword", "other"},
       {"Parámetro:dbpassword = ****", "Parámetro:autologinpassword = ****", "Parámetro:copias = 0"}},
      {{"-log", "-dbpassword", "-S3cr3t", "-tipodoc", "ctTicket"},
       {"Parámetro:dbpassword = ****", "Parámetro:**** = ****", "Parámetro:tipodoc = ctTicket",
        "Parámetro:copias = 0"}},
  };
  // Every case reuses the same Installation, so each run must overwrite or empty the log left by
  // the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = p.Run(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "0\r\n");
    std::vector<std::string> lines = p.LogLines();
    // Without -log the log file is emptied, not left alone, which
    // LogIsEmptiedWithoutTheSwitchAndWrittenBesideTheRealBinary shows with stale content.
    if (c.parameter_lines == std::vector<std::string>{"<no log>"} || c.args.empty()) {
      EXPECT_THAT(lines, IsEmpty());
      continue;
    }
    std::vector<std::string> parameter_lines;
    for (const std::string& line : lines) {
      // Only the parameter lines are compared; the rest of the log is covered by
      // FinishedRunWritesTheResultLineAndTheWholeLog.
      if (line.rfind("Parámetro:", 0) == 0) parameter_lines.push_back(line);
    }
    EXPECT_THAT(parameter_lines, ElementsAreArray(c.parameter_lines));
    // Covers both masking cases, including the value "-S3cr3t" that is itself read as a name.
    EXPECT_THAT(p.LogBytes(), Not(HasSubstr("s3cr3t")));
  }
}

// The log is first seeded with old text to show that a run without -log truncates it to zero
// bytes.
TEST_F(RunTest, LogIsEmptiedWithoutTheSwitchAndWrittenBesideTheRealBinary) {
  Installation p(TestDir());
  p.WriteIni(EmbeddedIni());
  std::ofstream(p.log_path()) << "junk from an earlier run";
  RunResult r = p.Run({"-tipodoc", "ctTicket"});
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_EQ(fs::file_size(p.log_path()), 0u);

  fs::remove(p.log_path());
  const std::string link = TestDir("_link");
  fs::remove(link);
  // A symlink outside the installation, run from "/" as working folder: the log must still appear
  // at p.log_path(), beside the file the link points to, and the INI must be read from there too,
  // as the connection lines show.
  fs::create_symlink(p.exe(), link);
  r = p.Run({"-log"}, {}, link, "/");
  fs::remove(link);
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_THAT(p.LogLines(), ElementsAreArray([&] {
                std::vector<std::string> lines = ConnectionLines(p);
                // Without -tipodoc the type name is empty, and the type number is logged as -1.
                for (const char* l : {"Parámetro:copias = 0", "Iniciando impresión", "Comprobando tipo de documento",
                                      "Tipo de documento  = -1", "Cantidad de impresoras detectadas : 0",
                                      "El tipo de documento no corresponde con ninguno de los admitidos.",
                                      "Finalizando impresión", "Desconectando de la base de datos"}) {
                  lines.push_back(l);
                }
                return lines;
              }()));
}

// Nothing listens on port 1, so the connection fails. The log then has exactly ten lines: the
// connection error at index 7, the disconnect at 8, and at 9 the message that ended the run, equal
// to stderr.
TEST_F(RunTest, UnreachableDatabaseEndsAtTheSettingsStoreWithExitCode1) {
  Installation p(TestDir());
  p.WriteIni("[GENERAL]\r\ndbhost=127.0.0.1\r\ndbport=1\r\ndbname=pelumar\r\n");
  const RunResult r = p.Run({"-log", "-tipodoc", "ctTicket"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, EndsWith("\r\n"));
  const std::vector<std::string> lines = p.LogLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "Host = 127.0.0.1");
  EXPECT_EQ(lines[5], "Port = 1");
  EXPECT_THAT(lines[7], StartsWith("Error durante la conexión: "));
  EXPECT_EQ(lines[8], "Desconectando de la base de datos");
  EXPECT_EQ(lines[9] + "\r\n", r.err);  // the error that ended the run
  // None of these strings may appear in the log or in either output stream.
  for (const char* secret : {"q7vxk2", "tollgrane", "vientoclaro"}) {
    EXPECT_THAT(p.LogBytes() + r.out + r.err, Not(HasSubstr(secret)));
  }
}

// These INI files use bare LF line endings, so that style is accepted as well. Both faults must
// produce the same ten-line log shape as an unreachable host.
TEST_F(RunTest, MissingDatabaseFileAndWrongProtocolAreLoggedThenFail) {
  Installation p(TestDir());
  struct Case {
    std::string ini;
    const char* message_part;
  };
  // The first case names a file that does not exist; the second names a real database with an
  // unsupported protocol. Each error line must name the fault.
  const Case cases[] = {
      {"[GENERAL]\ndbhost=\ndbname=" + p.dir() + "/none.fdb\ndbuser=SYSDBA\n", "none.fdb"},
      {"[GENERAL]\ndbhost=\ndbname=" + *database_ + "\ndbuser=SYSDBA\ndbprotocol=postgresql\n", "postgresql"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    p.WriteIni(c.ini);
    const RunResult r = p.Run({"-log"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = p.LogLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_THAT(lines[7], StartsWith("Error durante la conexión: "));
    EXPECT_THAT(lines[7], HasSubstr(c.message_part));
    EXPECT_EQ(lines[9] + "\r\n", r.err);
  }
}

// No INI is written here, so settings come from the command line. The bad port is reported once as
// the data module is made, as the start of stderr, and again in another message. Only the second
// of these reaches the three-line log.
TEST_F(RunTest, PortThatIsNoIntegerIsReportedAndStartUpGoesOn) {
  Installation p(TestDir());
  const RunResult r = p.Run({"-log", "-port", "abc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith("'abc' no es un valor entero válido\r\n"));
  EXPECT_GT(r.err.size(), std::string("'abc' no es un valor entero válido\r\n").size());
  // The error that ended the run, at the settings store, closes the log;
  // the one the data module's creation reported does not reach it.
  const std::vector<std::string> lines = p.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Leyendo configuración de la base de datos desde parametros");
  EXPECT_EQ(lines[1], "Desconectando de la base de datos");
  EXPECT_EQ("'abc' no es un valor entero válido\r\n" + lines[2] + "\r\n", r.err);
}

TEST_F(RunTest, EmptyDatabaseNameNeverReachesTheClient) {
  // A port that is no integer leaves the connection without a database
  // name; the client would read "localhost/3055:" as a file in the working
  // folder and attach it.
  Installation p(TestDir());
  const std::string cwd = p.dir() + "/cwd";
  fs::create_directories(cwd + "/localhost");
  // A real database file placed at the path the client would derive, so a wrong attach would
  // succeed and log "Conexión establecida", which the last check forbids.
  fs::copy_file(*database_, cwd + "/localhost/3055:");
  // The third argument is left empty for the installed binary; the fourth sets the working folder
  // to cwd.
  const RunResult r = p.Run({"-log", "-port", "abc", "-tipodoc", "ctTicket"}, {}, "", cwd);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("no database name"));
  EXPECT_THAT(p.LogBytes(), Not(HasSubstr("Conexi\xF3n establecida")));
}

// The same path with "ñ" must open under the C, POSIX and UTF-8 locales, and from an INI file in
// Windows-1252. In every case the logged Database line is the UTF-8 path.
TEST_F(RunTest, DatabaseNamesWithNonAsciiCharactersOpenWhateverTheLocale) {
  Installation p(TestDir());
  const std::string path = p.dir() + "/datos/compañía/base ñ.fdb";
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(*database_, path);
  const std::string ini = "[GENERAL]\r\ndbhost=\r\ndbname=" + path + "\r\ndbuser=SYSDBA\r\n";
  struct Case {
    std::string ini_bytes;
    std::map<std::string, std::string> env;
  };
  const Case cases[] = {
      {ini, {{"LC_ALL", "C"}, {"LANG", "C"}}},
      {ini, {{"LC_ALL", ""}, {"LC_CTYPE", "POSIX"}, {"LANG", ""}}},
      {ini, {{"LC_ALL", "es_ES.UTF-8"}}},
      {platform::Utf8ToCp1252(ini), {{"LC_ALL", "C"}}},  // an INI file in Windows-1252
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.env));
    p.WriteIni(c.ini_bytes);
    const RunResult r = p.Run({"-log", "-tipodoc", "ctTicket"}, c.env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "0\r\n");
    EXPECT_THAT(p.LogLines(), ::testing::IsSupersetOf({"Database = " + path, std::string("Conexión establecida")}));
  }
}

// Same as the embedded case, but the path goes over the network, with settings given on the
// command line under LC_ALL=C.
TEST_F(RunTest, DatabaseNameWithNonAsciiCharactersOpensOnTheServer) {
  const std::optional<db::ConnectionParams> server = db::testing::ServerParams();
  if (!server) GTEST_SKIP() << "PELPRINT_FB_SERVER_DB is not set";
  // A copy of a test database beside the server's own, under a name with
  // "ñ", handed to the server's user. Its tables belong to another user, so
  // the run itself may fail after connecting: only the connection counts.
  const fs::path folder = fs::path(server->database).parent_path() / "compañía";
  const std::string path = (folder / "base ñ.fdb").string();
  fs::create_directories(folder);
  fs::copy_file(*database_, path, fs::copy_options::overwrite_existing);
  // The server process opens the file itself, so the folder must belong to its user.
  ASSERT_EQ(::system(("chown -R firebird:firebird '" + folder.string() + "'").c_str()), 0);
  Installation p(TestDir());
  const RunResult r = p.Run({"-log", "-host", server->host, "-port", std::to_string(server->port), "-schema", path,
                             "-user", server->user, "-tipodoc", "ctTicket"},
                            {{"LC_ALL", "C"}, {"PELPRINT_USER_PASSWORD", server->password}});
  // The folder is removed before the checks, so a failed expectation still leaves no copy behind.
  fs::remove_all(folder);
  EXPECT_THAT(p.LogLines(), ::testing::IsSupersetOf({"Database = " + path, std::string("Conexión establecida")}))
      << r.err;
}

// posix_spawn is used instead of Start, because the child must begin with the listed descriptors
// closed, not redirected.
TEST_F(RunTest, ClosedStandardDescriptorsReceiveNoFile) {
  // With standard output closed, the first file the engine keeps open would
  // take descriptor 1 and receive the result line. The engine's lock files
  // go to a folder of this test's own, and the run works on its own copy of
  // the database, so every file it wrote can be checked afterwards.
  Installation p(TestDir());
  const std::string database = p.dir() + "/copia.fdb";
  fs::copy_file(*database_, database);
  const std::string locks = p.dir() + "/locks";
  fs::create_directories(locks);
  p.WriteIni("[GENERAL]\r\ndbhost=\r\ndbname=" + database + "\r\ndbuser=SYSDBA\r\n");
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    // The test sets CUPS_SERVER and FIREBIRD_LOCK itself. Any inherited FIREBIRD* entry or
    // CUPS_SERVER is dropped, so these two values are the only ones the child sees.
    std::vector<std::string> env_strings{"CUPS_SERVER=/nonexistent/pelprint-test.sock", "FIREBIRD_LOCK=" + locks};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind("FIREBIRD", 0) != 0 && entry.rfind("CUPS_SERVER=", 0) != 0) env_strings.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string exe = p.exe();
    std::vector<std::string> args{exe, "-log", "-tipodoc", "ctTicket"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_THAT(p.LogLines(), ::testing::Contains("Conexión establecida"));
    // This walks every regular file under the installation, locks folder and database copy
    // included. None may begin with the result line, which would mean it took descriptor 1.
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(p.dir())) {
      if (!file.is_regular_file()) continue;
      SCOPED_TRACE(file.path().string());
      EXPECT_THAT(ReadFile(file.path().string()), Not(StartsWith("0\r\n")));
    }
  }
}

using platform::testing::SilentScheduler;

// The scheduler accepts but never answers, and PELPRINT_CUPS_TIMEOUT=1 bounds the wait. The run
// must log the timeout right before a printer count of 0, then finish normally.
TEST_F(RunTest, SchedulerThatDoesNotAnswerIsLoggedAndTheRunGoesOn) {
  SilentScheduler scheduler;
  Installation p(TestDir());
  p.WriteIni(EmbeddedIni());
  const RunResult r =
      p.Run({"-log", "-tipodoc", "ctTicket"}, {{"CUPS_SERVER", scheduler.server()}, {"PELPRINT_CUPS_TIMEOUT", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0\r\n");
  const std::vector<std::string> lines = p.LogLines();
  const auto count = std::find(lines.begin(), lines.end(), "Cantidad de impresoras detectadas : 0");
  ASSERT_NE(count, lines.end());
  ASSERT_NE(count, lines.begin());
  EXPECT_EQ(*(count - 1), "El servidor de impresión 127.0.0.1 no respondió en 1 s: se continúa sin impresoras");
}

// Opening a FIFO for reading blocks while it has no writer, and /dev/zero never ends. Each must be
// refused with exit code 1, whether named by -profile, by -p, or found as the default
// pelprint.ini.
TEST_F(RunTest, ProfileFilesThatAreNoRegularFilesAreRefused) {
  Installation p(TestDir());
  const std::string fifo = p.dir() + "/tuberia.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    bool ini_is_fifo;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {false, {"-profile", "/dev/zero"}, "El archivo de configuración /dev/zero no es un archivo regular"},
      {false, {"-p", fifo}, "El archivo de configuración " + fifo + " no es un archivo regular"},
      {true, {}, "El archivo de configuración " + p.dir() + "/pelprint.ini no es un archivo regular"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Removed first because the previous case may have left a FIFO there, and mkfifo fails on an
    // existing name.
    p.RemoveIni();
    if (c.ini_is_fifo) {
      ASSERT_EQ(::mkfifo((p.dir() + "/pelprint.ini").c_str(), 0600), 0);
    } else {
      p.WriteIni(EmbeddedIni());
    }
    std::vector<std::string> args{"-tipodoc", "ctTicket"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = p.Run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

// With no INI, host defaults to localhost and the output folder is the installation folder itself.
TEST_F(RunTest, NoIniFileReadsTheParameters) {
  Installation p(TestDir());
  const RunResult r = p.Run({"-log", "-schema", "otra", "-port", "1", "-user", "SYSDBA"});
  EXPECT_EQ(r.exit_code, 1);  // nothing listens on port 1
  const std::vector<std::string> lines = p.LogLines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Leyendo configuración de la base de datos desde parametros");
  EXPECT_EQ(lines[1], "Comprobando directorio de Salida:" + p.dir() + "/");
  EXPECT_EQ(lines[3], "Host = localhost");
  EXPECT_EQ(lines[4], "Database = otra");
  EXPECT_THAT(p.LogBytes() + r.err, Not(HasSubstr("vientoclaro")));
}

// A folder at the log path makes the log impossible to open as a file, whatever the user's rights.
// The error must name the path and end in CRLF.
TEST_F(RunTest, LogThatCannotBeCreatedFailsTheRunWithoutACrash) {
  Installation p(TestDir());
  p.WriteIni(EmbeddedIni());
  fs::create_directory(p.log_path());  // even root cannot write a folder as a file
  const RunResult r = p.Run({"-log", "-tipodoc", "ctTicket"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr(p.log_path()));
  EXPECT_THAT(r.err, EndsWith("\r\n"));
}

// kRuns + 2 processes run at once. Run i uses copy i % kRuns, so runs 4 and 5 share copies 0 and 1
// with runs 0 and 1. Each run gets its own stdout and stderr files, tagged with i.
TEST_F(RunTest, SeveralRunsAtOnceShareTheEmbeddedDatabase) {
  constexpr int kRuns = 4;
  std::vector<std::unique_ptr<Installation>> copies;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    copies.push_back(std::make_unique<Installation>(TestDir("_" + std::to_string(i))));
    copies.back()->WriteIni(EmbeddedIni());
  }
  // Two more runs from the first copy itself: they share its log as well.
  for (int i = 0; i < kRuns + 2; ++i) {
    const Installation& p = *copies[i % kRuns];
    const std::string tag = std::to_string(i);
    pids.push_back(Start(p.exe(), {"-log", "-tipodoc", "ctTicket"}, p.dir() + "/so" + tag, p.dir() + "/se" + tag,
                         {{"CUPS_SERVER", "/nonexistent/pelprint-test.sock"}}));
  }
  for (int i = 0; i < kRuns + 2; ++i) {
    SCOPED_TRACE(i);
    const Installation& p = *copies[i % kRuns];
    // The runs are only waited for here, after all were started, so they truly overlap.
    EXPECT_EQ(Wait(pids[i]), 0);
    EXPECT_EQ(ReadFile(p.dir() + "/so" + std::to_string(i)), "0\r\n");
    EXPECT_EQ(ReadFile(p.dir() + "/se" + std::to_string(i)), "");
  }
  // Copy 0 is left out of these log checks.
  for (int i = 1; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    EXPECT_THAT(copies[i]->LogLines(), ::testing::Contains("Conexión establecida"));
    EXPECT_THAT(copies[i]->LogBytes(), Not(HasSubstr("Error durante la conexi")));
  }
}

// Needs a reachable server. The password is written into the INI file, and the log must never
// repeat it.
TEST_F(RunTest, RunAgainstTheServer) {
  const std::optional<db::ConnectionParams> server = db::testing::ServerParams();
  if (!server) GTEST_SKIP() << "PELPRINT_FB_SERVER_DB is not set";
  Installation p(TestDir());
  p.WriteIni("[GENERAL]\r\ndbhost=" + server->host + "\r\ndbport=" + std::to_string(server->port) +
             "\r\ndbname=" + server->database + "\r\ndbuser=" + server->user +
             "\r\nuserpassword=" + server->password + "\r\n");
  const RunResult r = p.Run({"-log", "-tipodoc", "ctTicket"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0\r\n");
  const std::vector<std::string> lines = p.LogLines();
  EXPECT_THAT(lines, ::testing::Contains("Conexión establecida"));
  EXPECT_THAT(lines, ::testing::Contains("Host = " + server->host));
  EXPECT_THAT(p.LogBytes(), Not(HasSubstr(server->password)));
}

}  // namespace
