// Whole runs of pelprint on an embedded suite database: a one-page sales
// delivery note and one of 5,000 lines, exported to PDF, beside isql-fb
// running the same SELECT statements on the same database and the engine
// alone (pelprint-render printing the same template from the same rows in
// a JSON file).
//
//   cmake --build build --target print_whole_run
//   build/bench/print/print_whole_run [RUNS]      (default 5)
//   build/bench/print/print_whole_run --load      (the test server's load test)
//
// A child process builds the database (ALBARANES and ALBARANESLINEAS, the
// template, the report metadata under Runtime\8 with the lines as a detail
// of the header) in a scratch folder under $TMPDIR (or /tmp), so that this
// driver never attaches and its own size stays out of the children's peaks.
// Each program then runs RUNS times per document, in turns; the figures are
// the median wall time and the largest peak resident size (ru_maxrss from
// wait4). pelprint's statements are counted through its statement trace.
//
// Then, on the same database: a run for a type the program does not produce
// (start-up, connection, settings, log, shut-down) beside isql-fb attaching
// and running one SELECT, by wall time and CPU time (user + system); 100
// one-page notes in one batch (-lotedocumentos) beside 100 separate runs; and the
// peak memory of a batch of 1,000 notes beside one of 10. With the test
// server's variables set (scripts/firebird-server.sh env) the no-document
// and one-page comparisons run through the server on 127.0.0.1 too.
//
// --load: 4 batches of 250 one-page notes at once through the test server,
// every note compared with a separate run's (but for its date of making),
// every result line "0", and the throughput in documents per second.
//
// Targets: the no-document run within 1.1 times isql-fb's wall and CPU
// time; the one-page run within 1.3 times isql-fb's time for its
// statements; the 5,000-line run within 1.3 times the sum of isql-fb's and
// the engine's time for the same document; no statement sent twice with the
// same parameter values other than the document's own data statements
// (which run once per layout pass); peak memory under 60 MB for both. The
// table gives every statement the run sent and, under "data", the
// document's own data statements. Exit code 0 when they are
// met, 1 when not, 2 when a run fails; the batch at least 5 times faster
// than the separate runs, and the 1,000-note batch's peak within 1.2 times
// the 10-note batch's.

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/testing/document_database.h"
#include "db/embedded_engine.h"
#include "db/query.h"
#include "delivery_note_data.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMaxOverIsqlSmall = 1.3;
constexpr double kMaxNoDocumentOverIsql = 1.1;
constexpr double kMinBatchSpeedUp = 5;
constexpr double kMaxBatchPeakGrowth = 1.2;
constexpr double kMaxOverIsqlAndEngineLarge = 1.3;
constexpr double kMaxPeakMb = 60;

struct Document {
  const char* label;
  int albaran;
  int lines;
};
constexpr Document kDocuments[] = {{"one page", 1, 12}, {"5,000 lines", 2, 5000}};

const char kHeaderSql[] =
    "SELECT A.* FROM ALBARANES A, (SELECT 1 AS COPIA FROM RDB$DATABASE) COP WHERE A.EMPRESA = :EMPRESA AND "
    "A.DELEGACION = :DELEGACION AND A.TIPOFACTURACION = :TIPOFACTURACION AND A.ALBARAN = :ALBARAN AND "
    "COP.COPIA <= 1";
const char kLinesSql[] =
    "SELECT * FROM ALBARANESLINEAS WHERE EMPRESA = :EMPRESA AND DELEGACION = :DELEGACION AND "
    "TIPOFACTURACION = :TIPOFACTURACION AND ALBARAN = :ALBARAN ORDER BY LINEA";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The statement text with the document's key values written in, for isql.
std::string WithValues(std::string sql, int albaran) {
  const std::map<std::string, std::string> values{
      {":EMPRESA", "1"}, {":DELEGACION", "'01'"}, {":TIPOFACTURACION", "'A'"}, {":ALBARAN", std::to_string(albaran)}};
  for (const auto& [name, value] : values) {
    for (size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at + value.size())) {
      sql.replace(at, name.size(), value);
    }
  }
  return sql;
}

// Builds everything the runs use in `dir`: the database, pelprint's folder
// with its INI file, the isql scripts and the engine's JSON data.
void Prepare(const std::string& dir, const std::string& pelprint, const std::string& template_path) {
  const std::string db_name = "print_whole_run";
  app::testing::DocumentDatabase db(db_name);
  db.Execute("CREATE TABLE ALBARANES (EMPRESA INTEGER NOT NULL, DELEGACION VARCHAR(10) NOT NULL, "
             "TIPOFACTURACION VARCHAR(10) NOT NULL, ALBARAN INTEGER NOT NULL, CLIENTE VARCHAR(100), "
             "DIRECCION VARCHAR(100), POBLACION VARCHAR(100), NIF VARCHAR(20), FECHA DATE, PEDIDO VARCHAR(20), "
             "PRIMARY KEY (EMPRESA, DELEGACION, TIPOFACTURACION, ALBARAN))");
  db.Execute("CREATE TABLE ALBARANESLINEAS (EMPRESA INTEGER NOT NULL, DELEGACION VARCHAR(10) NOT NULL, "
             "TIPOFACTURACION VARCHAR(10) NOT NULL, ALBARAN INTEGER NOT NULL, LINEA INTEGER NOT NULL, "
             "CODIGO VARCHAR(20), DESCRIPCION VARCHAR(100), CANTIDAD DOUBLE PRECISION, PRECIO DOUBLE PRECISION, "
             "DTO DOUBLE PRECISION, IMPORTE DOUBLE PRECISION, "
             "PRIMARY KEY (EMPRESA, DELEGACION, TIPOFACTURACION, ALBARAN, LINEA))");
  db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('DEMO', 'Demo')");
  db.AddTemplate(8, "ALBARAN", ReadFile(template_path));
  db.WriteMetadata(8, {{"Cabecera", kHeaderSql, ""}, {"Lineas", kLinesSql, "Cabecera"}});

  db::Connection& connection = db.connection();
  for (const Document& document : kDocuments) {
    const report_bench::DeliveryNote note = report_bench::MakeDeliveryNote(document.lines);
    connection.StartTransaction();
    db::Query header(connection);
    header.SetSql("INSERT INTO ALBARANES VALUES (1, '01', 'A', :ALBARAN, :CLIENTE, :DIRECCION, :POBLACION, :NIF, "
                  ":FECHA, :PEDIDO)");
    header.SetInteger("ALBARAN", document.albaran);
    header.SetString("CLIENTE", note.header.customer);
    header.SetString("DIRECCION", note.header.address);
    header.SetString("POBLACION", note.header.town);
    header.SetString("NIF", note.header.tax_id);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", note.header.year, note.header.month, note.header.day);
    header.SetString("FECHA", date);
    header.SetString("PEDIDO", note.header.order);
    header.Execute();
    db::Query line(connection);
    line.SetSql("INSERT INTO ALBARANESLINEAS VALUES (1, '01', 'A', :ALBARAN, :LINEA, :CODIGO, :DESCRIPCION, "
                ":CANTIDAD, :PRECIO, :DTO, :IMPORTE)");
    for (size_t i = 0; i < note.lines.size(); ++i) {
      const report_bench::DeliveryLine& l = note.lines[i];
      line.SetInteger("ALBARAN", document.albaran);
      line.SetInteger("LINEA", static_cast<int64_t>(i + 1));
      line.SetString("CODIGO", l.code);
      line.SetString("DESCRIPCION", l.description);
      for (const auto& [name, value] :
           {std::pair{"CANTIDAD", l.quantity}, {"PRECIO", l.price}, {"DTO", l.discount}, {"IMPORTE", l.amount}}) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", value);
        line.SetString(name, text);
      }
      line.Execute();
    }
    connection.Commit();
    report_bench::WriteDeliveryNoteJson(note, dir + "/data" + std::to_string(document.albaran) + ".json");
    WriteFile(dir + "/select" + std::to_string(document.albaran) + ".sql",
              WithValues(kHeaderSql, document.albaran) + ";\n" + WithValues(kLinesSql, document.albaran) + ";\n");
  }
  db.Disconnect();
  // The fixture's own folder goes when this process ends: the runs use a copy.
  const std::string database = dir + "/suite.fdb";
  fs::copy_file(db.path(), database, fs::copy_options::overwrite_existing);

  fs::create_directories(dir + "/app");
  fs::create_directories(dir + "/out");
  fs::copy_file(pelprint, dir + "/app/pelprint", fs::copy_options::overwrite_existing);
  WriteFile(dir + "/app/pelprint.ini", "[GENERAL]\r\ndbhost=\r\ndbname=" + database +
                                           "\r\ndbuser=SYSDBA\r\noutdir=" + dir + "/out\r\n");
  WriteFile(dir + "/database", database);
}

struct ProcessRun {
  double seconds = 0;
  double peak_mb = 0;
  bool ok = false;
  double cpu_seconds = 0;  // user + system
};

// Runs `args` with standard output and error into `log`, the environment
// extended by `env` (NAME=value entries).
ProcessRun RunProcess(const std::vector<std::string>& args, const std::string& log,
                      const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    close(fd);
    execvp(argv[0], argv.data());
    dprintf(STDERR_FILENO, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  const auto end = std::chrono::steady_clock::now();
  const auto seconds_of = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss / 1024.0,
          WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
  std::vector<double> seconds;
  std::vector<double> cpu_seconds;
  double peak_mb = 0;
  double Median() const { return MedianOf(seconds); }
  double CpuMedian() const { return MedianOf(cpu_seconds); }
  void Add(const ProcessRun& run) {
    seconds.push_back(run.seconds);
    cpu_seconds.push_back(run.cpu_seconds);
    peak_mb = std::max(peak_mb, run.peak_mb);
  }
};

// Runs a program, throwing with its output when it fails.
ProcessRun MustRun(const std::vector<std::string>& args, const std::string& log,
                   const std::vector<std::string>& env = {}) {
  const ProcessRun run = RunProcess(args, log, env);
  if (!run.ok) throw std::runtime_error(args[0] + " failed:\n" + ReadFile(log));
  return run;
}

// The trace's statements, each with its parameter values.
std::vector<std::pair<std::string, std::string>> SplitTrace(const std::string& bytes) {
  std::vector<std::string> texts;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    texts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> statements;
  for (size_t i = 0; i + 1 < texts.size(); i += 2) statements.emplace_back(texts[i], texts[i + 1]);
  return statements;
}

// The one-page note's arguments, writing `pdf`.
std::vector<std::string> OnePageArguments(const std::string& pdf) {
  return {"-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-usuario", "demo", "-delegacion", "01",
          "-tipofacturacion", "A", "-albaran", "1", "-formulario", "ALBARAN", "-filename", pdf};
}

// Where the program and isql-fb reach the database: the embedded file, or
// the test server on 127.0.0.1.
struct Target {
  std::string label;
  std::string app;                       // the folder of pelprint and its INI file
  std::vector<std::string> isql_prefix;  // isql-fb and its options
  std::string isql_database;             // the database as isql-fb names it
  std::vector<std::string> Isql(const std::string& script) const {
    std::vector<std::string> args = isql_prefix;
    args.insert(args.end(), {"-i", script, isql_database});
    return args;
  }
};

// The no-document run and the one-page note beside isql-fb, by wall and CPU
// time. Returns whether the targets are met.
bool CompareWithIsql(const Target& target, const std::string& dir, int runs) {
  Figures none, none_isql, page, page_isql;
  WriteFile(dir + "/one-select.sql", "SELECT 1 FROM RDB$DATABASE;\n");
  for (int i = 0; i < runs; ++i) {
    none.Add(MustRun({target.app + "/pelprint", "-tipodoc", "ctNinguno", "-empresa", "1", "-usuario", "demo"},
                     dir + "/pelprint.log"));
    none_isql.Add(MustRun(target.Isql(dir + "/one-select.sql"), dir + "/isql.log"));
    std::vector<std::string> page_args{target.app + "/pelprint"};
    for (const std::string& a : OnePageArguments("page.pdf")) page_args.push_back(a);
    page.Add(MustRun(page_args, dir + "/pelprint.log"));
    page_isql.Add(MustRun(target.Isql(dir + "/select1.sql"), dir + "/isql.log"));
  }
  bool met = true;
  auto line = [&](const char* what, const Figures& ours, const Figures& theirs, double limit, bool cpu_too) {
    const double wall = ours.Median() / theirs.Median();
    const double cpu = ours.CpuMedian() / theirs.CpuMedian();
    const bool ok = wall <= limit && (!cpu_too || cpu <= limit);
    std::printf("%-9s %-12s wall %.3f s / isql-fb %.3f s = %.2fx; CPU %.3f s / %.3f s = %.2fx; limit %.1fx: %s\n",
                target.label.c_str(), what, ours.Median(), theirs.Median(), wall, ours.CpuMedian(),
                theirs.CpuMedian(), cpu, limit, ok ? "met" : "NOT met");
    met = met && ok;
  };
  line("no document", none, none_isql, kMaxNoDocumentOverIsql, true);
  line("one page", page, page_isql, kMaxOverIsqlSmall, false);
  return met;
}

// A batch file of `count` one-page notes, each to a file of its own.
std::string WriteBatch(const std::string& dir, int count) {
  const std::string path = dir + "/lote" + std::to_string(count) + ".txt";
  std::string text;
  for (int i = 0; i < count; ++i) {
    for (const std::string& a : OnePageArguments("lote" + std::to_string(i % 100) + ".pdf")) text += a + " ";
    text += "\n";
  }
  WriteFile(path, text);
  return path;
}

// 100 notes in one batch beside 100 runs, and the batch's peak memory after
// 1,000 notes beside 10. Returns whether the targets are met.
bool CompareBatch(const std::string& dir) {
  constexpr int kDocuments = 100;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDocuments; ++i) {
    std::vector<std::string> args{dir + "/app/pelprint"};
    for (const std::string& a : OnePageArguments("separate.pdf")) args.push_back(a);
    MustRun(args, dir + "/pelprint.log");
  }
  const double separate = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const ProcessRun batch = MustRun({dir + "/app/pelprint", "-lotedocumentos", WriteBatch(dir, kDocuments)}, dir + "/lote.log");
  const double speed_up = separate / batch.seconds;
  const bool speed_ok = speed_up >= kMinBatchSpeedUp;
  std::printf("batch     %d notes: %d runs %.2f s, one batch %.2f s (%.1f documents/s): %.1fx faster, "
              "limit %.0fx: %s\n",
              kDocuments, kDocuments, separate, batch.seconds, kDocuments / batch.seconds, speed_up, kMinBatchSpeedUp,
              speed_ok ? "met" : "NOT met");
  const ProcessRun small = MustRun({dir + "/app/pelprint", "-lotedocumentos", WriteBatch(dir, 10)}, dir + "/lote.log");
  const ProcessRun large = MustRun({dir + "/app/pelprint", "-lotedocumentos", WriteBatch(dir, 1000)}, dir + "/lote.log");
  const double growth = large.peak_mb / small.peak_mb;
  const bool peak_ok = growth <= kMaxBatchPeakGrowth;
  std::printf("batch     peak after 1,000 notes %.1f MB (%.2f s), after 10 %.1f MB: %.2fx, limit %.1fx: %s\n",
              large.peak_mb, large.seconds, small.peak_mb, growth, kMaxBatchPeakGrowth, peak_ok ? "met" : "NOT met");
  return speed_ok && peak_ok;
}

// The test server's target, with a copy of the database the server can
// open, when scripts/firebird-server.sh env's variables are set.
std::optional<Target> ServerTarget(const std::string& dir, const std::string& database) {
  const char* host = std::getenv("PELPRINT_FB_SERVER_HOST");
  const char* port = std::getenv("PELPRINT_FB_SERVER_PORT");
  if (host == nullptr || *host == '\0') return std::nullopt;
  const std::string port_text = port != nullptr && *port != '\0' ? port : "3055";
  const char* sysdba = std::getenv("PELPRINT_FB_SYSDBA_PASSWORD");
  const std::string password = sysdba != nullptr && *sysdba != '\0' ? sysdba : "masterkey";
  const std::string server_dir = dir + "/server";
  fs::create_directories(server_dir);
  const std::string copy = server_dir + "/suite.fdb";
  fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
  // The server runs as its own user.
  if (const passwd* firebird = getpwnam("firebird")) {
    if (chown(server_dir.c_str(), firebird->pw_uid, firebird->pw_gid) != 0 ||
        chown(copy.c_str(), firebird->pw_uid, firebird->pw_gid) != 0) {
      throw std::runtime_error("cannot give " + copy + " to the server's user");
    }
  }
  fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
  fs::create_directories(server_dir + "/app");
  fs::copy_file(dir + "/app/pelprint", server_dir + "/app/pelprint", fs::copy_options::overwrite_existing);
  WriteFile(server_dir + "/app/pelprint.ini", "[GENERAL]\r\ndbhost=" + std::string(host) + "\r\ndbport=" +
                                                  port_text + "\r\ndbname=" + copy +
                                                  "\r\ndbuser=SYSDBA\r\nsysdbapassword=" + password +
                                                  "\r\noutdir=" + dir + "/out\r\n");
  return Target{"server", server_dir + "/app",
                {"isql-fb", "-q", "-o", "/dev/null", "-user", "SYSDBA", "-password", password},
                std::string(host) + "/" + port_text + ":" + copy};
}

// A PDF's bytes with the moment of its making blanked out.
std::string WithoutCreationDate(std::string pdf) {
  const std::string key = "/CreationDate (";
  if (const size_t at = pdf.find(key); at != std::string::npos) {
    const size_t end = pdf.find(')', at + key.size());
    if (end != std::string::npos) pdf.erase(at + key.size(), end - at - key.size());
  }
  return pdf;
}

// The load test: 4 batches of 250 one-page notes at once through the test
// server, each note to a file of its own; every note must be equal to a
// separate run's and every result line "0". Bounded: batches still running
// after 10 minutes are ended. Returns 0 when every document is complete.
int LoadTest(const std::string& dir, const Target& server) {
  constexpr int kBatches = 4;
  constexpr int kPerBatch = 250;
  std::vector<std::string> single{server.app + "/pelprint"};
  for (const std::string& a : OnePageArguments("separate.pdf")) single.push_back(a);
  MustRun(single, dir + "/pelprint.log");
  const std::string reference = WithoutCreationDate(ReadFile(dir + "/out/separate.pdf"));
  std::vector<pid_t> children;
  const auto start = std::chrono::steady_clock::now();
  for (int b = 0; b < kBatches; ++b) {
    std::string text;
    for (int i = 0; i < kPerBatch; ++i) {
      for (const std::string& a : OnePageArguments("carga" + std::to_string(b) + "-" + std::to_string(i) + ".pdf")) {
        text += a + " ";
      }
      text += "\n";
    }
    const std::string batch = dir + "/carga" + std::to_string(b) + ".txt";
    WriteFile(batch, text);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start a batch");
    if (pid == 0) {
      const std::string out = dir + "/carga" + std::to_string(b) + ".out";
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
      close(fd);
      execl((server.app + "/pelprint").c_str(), "pelprint", "-lotedocumentos", batch.c_str(), nullptr);
      _exit(127);
    }
    children.push_back(pid);
  }
  const auto deadline = start + std::chrono::minutes(10);
  int ended_by_deadline = 0;
  for (const pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ++ended_by_deadline;
        break;
      }
      usleep(50000);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int complete = 0;
  int results = 0;
  for (int b = 0; b < kBatches; ++b) {
    const std::string out = ReadFile(dir + "/carga" + std::to_string(b) + ".out");
    for (size_t at = out.find("0\r\n"); at != std::string::npos; at = out.find("0\r\n", at + 3)) ++results;
    for (int i = 0; i < kPerBatch; ++i) {
      const std::string pdf = dir + "/out/carga" + std::to_string(b) + "-" + std::to_string(i) + ".pdf";
      if (fs::exists(pdf) && WithoutCreationDate(ReadFile(pdf)) == reference) ++complete;
    }
  }
  const int total = kBatches * kPerBatch;
  std::printf("load      %d batches of %d notes at once through the server: %.2f s, %.1f documents/s; "
              "%d of %d result lines 0, %d of %d PDFs equal to a separate run's, %d batches ended at the deadline\n",
              kBatches, kPerBatch, seconds, total / seconds, results, total, complete, total, ended_by_deadline);
  return complete == total && results == total && ended_by_deadline == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--prepare") {
      Prepare(argv[2], PELPRINT_EXE, DELIVERY_NOTE_TEMPLATE);
      return 0;
    }
    const bool load = argc > 1 && std::string(argv[1]) == "--load";
    const int runs = argc > 1 && !load ? std::max(1, std::atoi(argv[1])) : 5;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = (fs::path(tmp && *tmp ? tmp : "/tmp") / ("print_whole_run_" + std::to_string(getpid())))
                                .string();
    fs::create_directories(dir);
    // The children share the database file in the engine mode the program
    // uses; this driver itself never attaches.
    db::PrepareSharedEmbeddedEngine();
    MustRun({"/proc/self/exe", "--prepare", dir}, dir + "/prepare.log");
    const std::string database = ReadFile(dir + "/database");
    if (load) {
      const std::optional<Target> server = ServerTarget(dir, database);
      if (!server) throw std::runtime_error("the load test needs the test server (scripts/firebird-server.sh env)");
      const int rc = LoadTest(dir, *server);
      fs::remove_all(dir);
      return rc;
    }

    bool met = true;
    std::printf("%-12s %-10s %10s %9s %10s %6s %10s %6s\n", "document", "program", "median s", "peak MB",
                "PDF bytes", "pages", "statements", "data");
    for (const Document& document : kDocuments) {
      const std::string n = std::to_string(document.albaran);
      const std::string pdf = "albaran" + n + ".pdf";
      Figures pelprint, isql, engine;
      std::vector<std::pair<std::string, std::string>> statements;
      for (int i = 0; i < runs; ++i) {
        const std::string trace = dir + "/trace" + n;
        fs::remove(trace);
        pelprint.Add(MustRun({dir + "/app/pelprint", "-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-usuario", "demo",
                              "-delegacion", "01", "-tipofacturacion", "A", "-albaran", n, "-formulario", "ALBARAN",
                              "-filename", pdf},
                             dir + "/pelprint.log", {"PELPRINT_STATEMENT_TRACE=" + trace}));
        statements = SplitTrace(ReadFile(trace));
        isql.Add(MustRun({"isql-fb", "-q", "-o", "/dev/null", "-i", dir + "/select" + n + ".sql", database},
                         dir + "/isql.log"));
        engine.Add(MustRun({PELPRINT_RENDER, DELIVERY_NOTE_TEMPLATE, "-o", dir + "/engine" + n + ".pdf", "--data",
                            dir + "/data" + n + ".json"},
                           dir + "/engine.log"));
      }
      // Statements sent more than once with the same parameter values,
      // other than the document's data (which run once per layout pass):
      // the registry's and the settings store's caches should have answered.
      std::map<std::pair<std::string, std::string>, int> seen;
      int data_statements = 0;
      for (const auto& statement : statements) {
        ++seen[statement];
        if (statement.first == kHeaderSql || statement.first == kLinesSql) ++data_statements;
      }
      int repeated = 0;
      for (const auto& [statement, count] : seen) {
        if (count > 1 && statement.first != kHeaderSql && statement.first != kLinesSql) {
          ++repeated;
          std::printf("  sent %d times: %s [%s]\n", count, statement.first.c_str(), statement.second.c_str());
        }
      }
      const std::string pdf_path = dir + "/out/" + pdf;
      int pages = 0;
      if (FILE* pipe = popen(("pdfinfo '" + pdf_path + "' 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "Pages: %d", &pages);
        pclose(pipe);
      }
      std::printf("%-12s %-10s %10.3f %9.1f %10ju %6d %10zu %6d\n", document.label, "pelprint", pelprint.Median(),
                  pelprint.peak_mb, static_cast<uintmax_t>(fs::file_size(pdf_path)), pages, statements.size(),
                  data_statements);
      std::printf("%-12s %-10s %10.3f %9.1f %10s %6s %10d %6d\n", document.label, "isql-fb", isql.Median(),
                  isql.peak_mb, "-", "-", 2, 2);
      std::printf("%-12s %-10s %10.3f %9.1f %10ju %6s %10s\n", document.label, "engine", engine.Median(),
                  engine.peak_mb, static_cast<uintmax_t>(fs::file_size(dir + "/engine" + n + ".pdf")), "-", "-");
      const double limit = document.lines < 100 ? kMaxOverIsqlSmall * isql.Median()
                                                : kMaxOverIsqlAndEngineLarge * (isql.Median() + engine.Median());
      const bool time_ok = pelprint.Median() <= limit;
      const bool peak_ok = pelprint.peak_mb < kMaxPeakMb;
      std::printf("  time %.3f s against a limit of %.3f s: %s; peak %.1f MB against %.0f MB: %s; "
                  "repeated statements: %d\n",
                  pelprint.Median(), limit, time_ok ? "met" : "NOT met", pelprint.peak_mb, kMaxPeakMb,
                  peak_ok ? "met" : "NOT met", repeated);
      met = met && time_ok && peak_ok && repeated == 0;
    }
    std::printf("\n");
    met = CompareWithIsql({"embedded", dir + "/app", {"isql-fb", "-q", "-o", "/dev/null"}, database}, dir, runs) && met;
    if (const std::optional<Target> server = ServerTarget(dir, database)) {
      met = CompareWithIsql(*server, dir, runs) && met;
    } else {
      std::printf("server    skipped: no PELPRINT_FB_SERVER_HOST (scripts/firebird-server.sh env)\n");
    }
    met = CompareBatch(dir) && met;
    fs::remove_all(dir);
    return met ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "print_whole_run: %s\n", e.what());
    return 2;
  }
}
