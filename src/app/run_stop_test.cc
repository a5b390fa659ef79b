// Whole runs of the built program that are stopped from outside (SIGTERM,
// SIGINT, the PELPRINT_DEADLINE deadline) or that meet a database that does
// not answer: they end within seconds, print no result, leave no document
// and no temporary file, and say why in the run log's last line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"
#include "db/testing/fresh_database.h"
#include "platform/testing/silent_scheduler.h"

namespace {

namespace fs = std::filesystem;
using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::ReadFile;
using app::testing::RunResult;
using app::testing::TestDir;
using Clock = std::chrono::steady_clock;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A statement that keeps the database busy for minutes: the count of a
// cross join of a system table with itself, four times.
const char* const kSlowStatement =
    "SELECT CAST(COUNT(*) AS VARCHAR(20)) AS V FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D "
    "WHERE :EMPRESA > 0 AND :PEDIDO > 0";

// A band on `dataset` whose OnBeforePrint script runs `loop` turns.
std::string BusyTemplate(const std::string& dataset, int loop) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\""
         "procedure BandaOnBeforePrint(Sender: TfrxComponent);&#13;&#10;var i, s: Integer;&#13;&#10;"
         "begin&#13;&#10;  s := 0;&#13;&#10;  for i := 1 to " + std::to_string(loop) +
         " do s := s + 1;&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;end.\">"
         "<TfrxReportPage Name=\"Page1\">"
         "<TfrxMasterData Name=\"Banda\" Width=\"700\" Height=\"20\" DataSetName=\"" + dataset +
         "\" OnBeforePrint=\"BandaOnBeforePrint\">"
         "<TfrxMemoView Name=\"Memo\" Width=\"700\" Height=\"20\" Text=\"[" + dataset + ".&#34;V&#34;]\"/>"
         "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

std::string OneBandTemplate(const std::string& dataset) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">"
         "<TfrxMasterData Name=\"Banda\" Width=\"700\" Height=\"20\" DataSetName=\"" + dataset + "\">"
         "<TfrxMemoView Name=\"Memo\" Width=\"700\" Height=\"20\" Text=\"[" + dataset + ".&#34;V&#34;]\"/>"
         "</TfrxMasterData></TfrxReportPage></TfrxReport>";
}

// The names in `folder` (none when it does not exist).
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  return names;
}

bool HasTemporaryFile(const std::string& folder) {
  for (const std::string& name : FilesIn(folder)) {
    if (name.rfind(".pelprint-", 0) == 0) return true;
  }
  return false;
}

// A run started in the background, read back once it ended.
struct BackgroundRun {
  pid_t pid = -1;
  Clock::time_point started = Clock::now();

  BackgroundRun(const Installation& installation, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> full_env{{"CUPS_SERVER", "/nonexistent/pelprint-test.sock"}};
    for (const auto& [name, value] : env) full_env[name] = value;
    pid = app::testing::Start(installation.exe(), args, installation.dir() + "/so", installation.dir() + "/se",
                              full_env);
  }

  // Waits at most `bound` for `condition`; false when it never held.
  template <typename Condition>
  static bool WaitFor(Condition condition, std::chrono::milliseconds bound) {
    const Clock::time_point until = Clock::now() + bound;
    while (!condition()) {
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // A run the test gave up on does not outlive it.
  ~BackgroundRun() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      app::testing::Wait(pid);
    }
  }

  RunResult Finish(const Installation& installation) {
    RunResult result;
    result.exit_code = app::testing::Wait(pid);
    pid = -1;
    result.out = ReadFile(installation.dir() + "/so");
    result.err = ReadFile(installation.dir() + "/se");
    return result;
  }
};

class RunStopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new DocumentDatabase("run_stop_test");
    DocumentDatabase& db = *database_;
    db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
    db.WriteMetadata(39, {{"Cabecera", kSlowStatement, ""}});
    db.AddTemplate(39, "LENTO", OneBandTemplate("Cabecera"));
    db.AddTemplate(39, "F39", OneBandTemplate("Cabecera"));
    // Many rows, each keeping the script busy for a while.
    db.WriteMetadata(43, {{"Cabecera", "SELECT CAST(RDB$FIELD_NAME AS VARCHAR(40)) AS V FROM RDB$FIELDS "
                                    "WHERE :EMPRESA > 0 AND :PEDIDO > 0", ""}});
    db.AddTemplate(43, "OCUPADO", BusyTemplate("Cabecera", 1000000));
    db.AddTemplate(43, "RAPIDO", OneBandTemplate("Cabecera"));
    db.Disconnect();
  }
  static void TearDownTestSuite() { delete database_; }

  void SetUp() override { installation_ = app::testing::InstallWithDatabase(TestDir(), database_->path(), out()); }

  std::string out() const { return TestDir() + "/out"; }

  static std::vector<std::string> Args(const std::string& type_name, const std::string& form) {
    return {"-log", "-tipodoc", type_name, "-empresa", "1", "-usuario", "ana", "-formulario", form, "-pedido", "1",
            "-filename", "pedido.pdf"};
  }

  static DocumentDatabase* database_;
  std::unique_ptr<Installation> installation_;
};
DocumentDatabase* RunStopTest::database_ = nullptr;

TEST_F(RunStopTest, StoppedRunEndsWithoutResultDocumentOrTemporaryFiles) {
  struct Case {
    const char* what;
    std::string type_name;
    std::string form;
    int signal;  // 0: none, the deadline stops the run
    std::map<std::string, std::string> env;
    bool while_writing;  // signalled once the document's temporary file exists
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {"SIGTERM during a statement", "ctPedidosAlmacen", "LENTO", SIGTERM, {}, false, 143,
       "Ejecución detenida por la señal SIGTERM"},
      {"SIGINT while the script runs and the PDF is written", "ctPedidosAlmacenProveedor", "OCUPADO", SIGINT, {},
       true, 130, "Ejecución detenida por la señal SIGINT"},
      {"the deadline during a statement", "ctPedidosAlmacen", "LENTO", 0, {{"PELPRINT_DEADLINE", "1.5"}}, false, 124,
       "Ejecución detenida: se agotó el tiempo máximo de 1.5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    BackgroundRun run(*installation_, Args(c.type_name, c.form), c.env);
    if (c.while_writing) {
      ASSERT_TRUE(BackgroundRun::WaitFor([&] { return HasTemporaryFile(out()); }, std::chrono::seconds(20)))
          << ReadFile(installation_->dir() + "/se");
    } else {
      // The run is inside its document once the log says so.
      ASSERT_TRUE(BackgroundRun::WaitFor(
          [&] { return ReadFile(installation_->log_path()).find("Iniciando impresi") != std::string::npos; },
          std::chrono::seconds(20)));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const Clock::time_point signalled = Clock::now();
    if (c.signal != 0) {
      ASSERT_EQ(::kill(run.pid, c.signal), 0);
    }
    const RunResult r = run.Finish(*installation_);
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_LT(seconds, c.signal != 0 ? 5.0 : 6.5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\r\n");
    const std::vector<std::string> lines = installation_->LogLines();
    ASSERT_THAT(lines, SizeIs(testing::Gt(1u)));
    EXPECT_EQ(lines.back(), c.message) << ::testing::PrintToString(lines);
    EXPECT_THAT(FilesIn(out()), IsEmpty());
  }
}

// In a batch, a stop ends the document in progress; the documents before it
// are finished work and stay.
TEST_F(RunStopTest, StoppedBatchKeepsTheDocumentsItFinished) {
  fs::remove_all(out());
  const std::string batch = installation_->dir() + "/lote.txt";
  {
    std::ofstream lines(batch);
    lines << "-tipodoc ctPedidosAlmacenProveedor -formulario RAPIDO -pedido 1 -filename uno.pdf\n"
          << "-tipodoc ctPedidosAlmacen -formulario LENTO -pedido 1 -filename dos.pdf\n";
  }
  BackgroundRun run(*installation_, {"-log", "-empresa", "1", "-usuario", "ana", "-lotedocumentos", batch}, {});
  ASSERT_TRUE(BackgroundRun::WaitFor([&] { return ReadFile(installation_->dir() + "/so") == "0\r\n"; },
                                     std::chrono::seconds(30)))
      << ReadFile(installation_->dir() + "/se");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
  const RunResult r = run.Finish(*installation_);
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_EQ(r.out, "0\r\n");
  EXPECT_EQ(installation_->LogLines().back(), "Ejecución detenida por la señal SIGTERM");
  EXPECT_EQ(FilesIn(out()), std::vector<std::string>{"uno.pdf"});
}

TEST_F(RunStopTest, StatementThatOutlivesItsWaitIsCancelled) {
  fs::remove_all(out());
  const Clock::time_point started = Clock::now();
  const RunResult r = installation_->Run(Args("ctPedidosAlmacen", "LENTO"), {{"PELPRINT_DB_STATEMENT_TIMEOUT", "1"}});
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - started).count(), 10.0);
  const std::string message = "La base de datos no respondió en 1 s: se canceló la operación";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, message + "\r\n");
  EXPECT_EQ(installation_->LogLines().back(), message);
  EXPECT_THAT(FilesIn(out()), IsEmpty());
}

TEST_F(RunStopTest, ServerThatNeverAnswersEndsTheConnectionAttempt) {
  // Takes connections and never answers, as a frozen server process does.
  platform::testing::SilentScheduler server;
  installation_->WriteIni("[GENERAL]\r\ndbhost=127.0.0.1\r\ndbport=" + std::to_string(server.port()) +
                          "\r\ndbname=/datos/pelumar.fdb\r\noutdir=" + out() + "\r\n");
  const Clock::time_point started = Clock::now();
  const RunResult r = installation_->Run(Args("ctPedidosAlmacen", "LENTO"), {{"PELPRINT_DB_CONNECT_TIMEOUT", "1"}});
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // It waited for the bound, not less: the server was there, and silent.
  EXPECT_GE(seconds, 1.0) << ReadFile(installation_->log_path());
  EXPECT_LT(seconds, 10.0);
  const std::string message =
      "La base de datos no respondió en 1 s al conectar: connection rejected by remote interface";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, message + "\r\n");
  const std::vector<std::string> lines = installation_->LogLines();
  EXPECT_THAT(lines, testing::Contains("Error durante la conexión: " + message));
  EXPECT_THAT(FilesIn(out()), IsEmpty());
}

// A copy of the suite database beside the test server's own, handed to the
// server's user and opened as SYSDBA (its tables belong to SYSDBA); removed
// again at the end.
class ServerCopy {
 public:
  ServerCopy(const db::ConnectionParams& server, const std::string& source) {
    folder_ = fs::path(server.database).parent_path() / ("detenida_" + std::to_string(::getpid()));
    path_ = (folder_ / "suite.fdb").string();
    fs::create_directories(folder_);
    fs::copy_file(source, path_, fs::copy_options::overwrite_existing);
    EXPECT_EQ(::system(("chown -R firebird:firebird '" + folder_.string() + "'").c_str()), 0);
  }
  ~ServerCopy() { fs::remove_all(folder_); }
  const std::string& path() const { return path_; }
  static std::map<std::string, std::string> Environment() {
    const char* password = std::getenv("FB_TEST_SYSDBA_PW");
    return {{"PELPRINT_SYSDBA_PASSWORD", password ? password : "masterkey"}};
  }

 private:
  fs::path folder_;
  std::string path_;
};

// Through the server, a stop cancels the statement the server runs for the
// run and ends the client cleanly. Needs the test server.
TEST_F(RunStopTest, StoppedRunThroughTheServer) {
  const std::optional<db::ConnectionParams> server = db::testing::ServerParams();
  if (!server) GTEST_SKIP() << "PELPRINT_FB_SERVER_DB is not set";
  const ServerCopy copy(*server, database_->path());
  installation_->WriteIni("[GENERAL]\r\ndbhost=" + server->host + "\r\ndbport=" + std::to_string(server->port) +
                          "\r\ndbname=" + copy.path() + "\r\ndbuser=SYSDBA\r\noutdir=" + out() + "\r\n");
  BackgroundRun run(*installation_, Args("ctPedidosAlmacen", "LENTO"), ServerCopy::Environment());
  const bool started = BackgroundRun::WaitFor(
      [&] { return ReadFile(installation_->log_path()).find("Imprimiendo") != std::string::npos; },
      std::chrono::seconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Clock::time_point signalled = Clock::now();
  ::kill(run.pid, SIGTERM);
  const RunResult r = run.Finish(*installation_);
  const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
  ASSERT_TRUE(started) << r.err;
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Ejecución detenida por la señal SIGTERM\r\n");
  EXPECT_EQ(installation_->LogLines().back(), "Ejecución detenida por la señal SIGTERM");
  EXPECT_THAT(FilesIn(out()), IsEmpty());
}

// Passes connections through to a server until frozen; from then on it
// holds every byte both ways, as a server process stopped with SIGSTOP does
// (the system still completes new connections).
class FreezableProxy {
 public:
  FreezableProxy(const std::string& host, int port) : upstream_port_(port), upstream_host_(host) {
    listener_ = platform::testing::LoopbackListener(port_, 8);
    thread_ = std::thread([this] { Run(); });
  }
  ~FreezableProxy() {
    quit_ = true;
    thread_.join();
    for (int fd : open_) ::close(fd);
    ::close(listener_);
  }
  int port() const { return port_; }
  void Freeze() { frozen_ = true; }

 private:
  void Run() {
    std::vector<std::pair<int, int>> pairs;  // client, server
    while (!quit_) {
      if (frozen_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& [client, server] : pairs) {
        fds.push_back({client, POLLIN, 0});
        fds.push_back({server, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      // The pairs polled above; one accepted below waits for the next turn.
      const size_t polled = pairs.size();
      if (fds[0].revents & POLLIN) {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(upstream_port_));
        ::inet_pton(AF_INET, upstream_host_.c_str(), &address.sin_addr);
        if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
          pairs.emplace_back(client, server);
        }
        open_.push_back(client);
        open_.push_back(server);
      }
      for (size_t i = 0; i < polled; ++i) {
        Forward(fds[1 + 2 * i], pairs[i].second);
        Forward(fds[2 + 2 * i], pairs[i].first);
      }
    }
  }
  static void Forward(const pollfd& from, int to) {
    if (!(from.revents & (POLLIN | POLLHUP))) return;
    char buffer[65536];
    const ssize_t n = ::read(from.fd, buffer, sizeof buffer);
    if (n > 0) ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (n == 0) ::shutdown(to, SHUT_WR);
  }

  int upstream_port_;
  std::string upstream_host_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> frozen_{false};
  std::atomic<bool> quit_{false};
  std::vector<int> open_;
  std::thread thread_;
};

// A server that freezes while the run works: the waiting statement is
// cancelled after its bound and the run ends as for any database error,
// naming the bound. Needs the test server.
TEST_F(RunStopTest, FrozenServerEndsTheRunAfterTheStatementBound) {
  const std::optional<db::ConnectionParams> server = db::testing::ServerParams();
  if (!server) GTEST_SKIP() << "PELPRINT_FB_SERVER_DB is not set";
  const ServerCopy copy(*server, database_->path());
  FreezableProxy proxy(server->host, server->port);
  installation_->WriteIni("[GENERAL]\r\ndbhost=127.0.0.1\r\ndbport=" + std::to_string(proxy.port()) +
                          "\r\ndbname=" + copy.path() + "\r\ndbuser=SYSDBA\r\noutdir=" + out() + "\r\n");
  std::map<std::string, std::string> env = ServerCopy::Environment();
  env["PELPRINT_DB_STATEMENT_TIMEOUT"] = "1";
  BackgroundRun run(*installation_, Args("ctPedidosAlmacen", "F39"), env);
  // The freeze must meet the document's slow statement, which runs once the
  // template is loaded and printing began (a freeze during the registry's
  // reads before it would meet a lookup that answers "no such key").
  const bool started = BackgroundRun::WaitFor(
      [&] { return ReadFile(installation_->log_path()).find("Imprimiendo") != std::string::npos; },
      std::chrono::seconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  proxy.Freeze();
  const Clock::time_point frozen = Clock::now();
  bool ended = BackgroundRun::WaitFor([&] { return ::waitpid(run.pid, nullptr, WNOHANG) != 0; },
                                      std::chrono::seconds(15));
  const double seconds = std::chrono::duration<double>(Clock::now() - frozen).count();
  ASSERT_TRUE(started);
  ASSERT_TRUE(ended) << "the run still waits " << seconds << " s after the server froze; its log:\n"
                     << ReadFile(installation_->log_path());
  run.pid = -1;
  const std::string message = "La base de datos no respondió en 1 s: se canceló la operación";
  EXPECT_THAT(installation_->LogLines(), testing::Contains(testing::HasSubstr(message)));
  EXPECT_NE(ReadFile(installation_->dir() + "/so"), "0\r\n") << ReadFile(installation_->log_path());
  EXPECT_THAT(FilesIn(out()), IsEmpty());
}

}  // namespace
