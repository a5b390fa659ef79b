#pragma once

// Runs of the built program the way the suite makes them: a copy of the
// binary with its INI file in a folder of its own, started with its own
// arguments and environment, read back by standard output, standard error,
// exit code and run log. Test-only; the including target defines
// PELPRINT_EXE, the built program's path.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/testing/pdf_text.h"

extern char** environ;

namespace app::testing {

namespace fs = std::filesystem;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using platform::testing::PdfText;

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Starts `program` with `args`; extra environment variables override.
inline pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& out_path,
            const std::string& err_path, const std::map<std::string, std::string>& env = {},
            const std::string& cwd = "") {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (!env.count(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  // The program must not depend on the caller's Firebird client root.
  env_strings.erase(std::remove_if(env_strings.begin(), env_strings.end(),
                                   [](const std::string& e) { return e.rfind("FIREBIRD=", 0) == 0; }),
                    env_strings.end());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start " << program;
  return rc == 0 ? pid : -1;
}

inline int Wait(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One installed copy of the program: <dir>/pelprint with <dir>/pelprint.ini.
class Installation {
 public:
  explicit Installation(const std::string& dir) : dir_(dir) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(PELPRINT_EXE, exe());
  }
  ~Installation() { fs::remove_all(dir_); }

  const std::string& dir() const { return dir_; }
  std::string exe() const { return dir_ + "/pelprint"; }
  std::string log_path() const { return dir_ + "/pelprint.log"; }
  void WriteIni(const std::string& text) const { std::ofstream(dir_ + "/pelprint.ini", std::ios::binary) << text; }
  void RemoveIni() const { fs::remove(dir_ + "/pelprint.ini"); }

  RunResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                const std::string& program = "", const std::string& cwd = "") const {
    std::map<std::string, std::string> full_env{{"CUPS_SERVER", "/nonexistent/pelprint-test.sock"}};
    for (const auto& [k, v] : env) full_env[k] = v;
    const pid_t pid = Start(program.empty() ? exe() : program, args, dir_ + "/so", dir_ + "/se", full_env, cwd);
    RunResult result;
    result.exit_code = Wait(pid);
    result.out = ReadFile(dir_ + "/so");
    result.err = ReadFile(dir_ + "/se");
    return result;
  }
  std::string LogBytes() const { return ReadFile(log_path()); }
  // The log's lines in UTF-8, CR LF checked.
  std::vector<std::string> LogLines() const {
    const std::string bytes = LogBytes();
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes.size();) {
      const size_t end = bytes.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "a log line without CR LF";
      if (end == std::string::npos) break;
      lines.push_back(platform::Cp1252ToUtf8(bytes.substr(start, end - start)));
      start = end + 2;
    }
    return lines;
  }

 private:
  std::string dir_;
};

inline std::string TestDir(const std::string& suffix = "") {
  return (fs::temp_directory_path() / ("pelprint_run_test_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix))
      .string();
}

// An installed copy of the program in `dir` whose INI file names the
// embedded database file `database` and the output folder `outdir`.
inline std::unique_ptr<Installation> InstallWithDatabase(const std::string& dir, const std::string& database,
                                                         const std::string& outdir) {
  auto installation = std::make_unique<Installation>(dir);
  installation->WriteIni("[GENERAL]\r\ndbhost=\r\ndbname=" + database + "\r\ndbuser=SYSDBA\r\noutdir=" + outdir +
                         "\r\n");
  return installation;
}

}  // namespace app::testing
