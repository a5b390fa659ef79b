#include "db/testing/fresh_database.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace db::testing {
namespace {

namespace fs = std::filesystem;

// The per-process folder, removed at exit by the process that made it (a
// forked child that exits normally must not take its parent's files along).
class ProcessFolder {
 public:
  ProcessFolder()
      : owner_(getpid()), path_(fs::path("/tmp/pelprint-tests") / std::to_string(owner_)) {
    fs::create_directories(path_);
  }
  ~ProcessFolder() {
    if (getpid() != owner_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  pid_t owner_;
  fs::path path_;
};

const fs::path& TestFolder() {
  static ProcessFolder folder;
  return folder.path();
}

// Runs a command through the shell; returns its exit status and its output
// (stdout and stderr together).
int RunCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

std::string SchemaPath() { return std::string(PELPRINT_SOURCE_DIR) + "/sql/schema.sql"; }

namespace {

// Runs the schema on a new database file at `database` (forced writes off:
// test data need not survive a power cut).
void RunSchema(const fs::path& database) {
  const fs::path script = database.string() + ".create.sql";
  {
    std::ofstream out(script);
    out << "CREATE DATABASE '" << database.string()
        << "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n"
        << "INPUT '" << SchemaPath() << "';\n";
  }
  std::string output;
  int status = RunCommand("isql-fb -q -bail -i " + Quoted(script.string()), output);
  fs::remove(script);
  if (status == 0) status = RunCommand("gfix -write async " + Quoted(database.string()), output);
  if (status != 0 || !fs::exists(database)) {
    throw std::runtime_error("creating " + database.string() + " from " + SchemaPath() +
                             " failed (exit " + std::to_string(status) + "): " + output);
  }
}

// A database made from the current schema, shared by every test process:
// copying it is much faster than running the schema again. Its name carries
// a hash of the schema's text, so a changed schema makes a new one.
fs::path SchemaTemplate() {
  std::ifstream in(SchemaPath(), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + SchemaPath());
  const std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path path = TestFolder().parent_path() /
                        ("schema-" + std::to_string(std::hash<std::string>{}(schema)) + ".fdb");
  if (!fs::exists(path)) {
    // Built under a private name and renamed into place, so that a process
    // copying it never sees half a file.
    const fs::path building = TestFolder() / "schema-template.fdb";
    fs::remove(building);
    RunSchema(building);
    fs::rename(building, path);
  }
  return path;
}

}  // namespace

std::string CreateFreshDatabase(const std::string& name) {
  const fs::path database = TestFolder() / (name + ".fdb");
  fs::remove(database);
  fs::copy_file(SchemaTemplate(), database);
  return database.string();
}

ConnectionParams EmbeddedParams(const std::string& path) {
  ConnectionParams params;
  params.protocol = "firebird";
  params.host.clear();
  params.database = path;
  params.user = "SYSDBA";
  params.charset = "WIN1252";
  return params;
}

std::optional<ConnectionParams> ServerParams() {
  auto env = [](const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr && *value != '\0' ? value : fallback);
  };
  const std::string database = env("PELPRINT_FB_SERVER_DB", "");
  if (database.empty()) return std::nullopt;
  ConnectionParams params;
  params.protocol = "firebird";
  params.host = env("PELPRINT_FB_SERVER_HOST", "127.0.0.1");
  params.port = std::atoi(env("PELPRINT_FB_SERVER_PORT", "3055").c_str());
  params.database = database;
  params.user = env("PELPRINT_FB_USER", "TERVADYNE");
  params.password = env("PELPRINT_FB_PASSWORD", "");
  params.charset = "WIN1252";
  return params;
}

}  // namespace db::testing
