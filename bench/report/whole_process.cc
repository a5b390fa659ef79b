// The report engine as a whole process: pelprint-render printing
// delivery_note.fr3 to PDF with its data read from a JSON file ("engine"),
// beside report_floor reading the same file and drawing the same pages with
// cairo and pango directly ("floor"). Start-up, reading the data, laying out
// and writing the PDF are all in the figures.
//
//   cmake --build build --target report_whole_process
//   build/bench/report/report_whole_process [ROWS...]   (default: 1000 5000 20000)
//
// For each row count the data file is written once (report_floor
// --write-data), then each program runs 3 times, in turns; a program's
// seconds are its best wall time, its peak MB the largest peak resident size
// (ru_maxrss from wait4) of its runs. Pages are counted by pdfinfo in the
// files the programs wrote. Everything goes into a scratch folder under
// $TMPDIR (or /tmp), removed at the end (kept when a run fails).
//
// Targets: the engine's pages per second at least 0.9 times the floor's at
// every row count; at the largest row count the engine's peak at most 1.3
// times its peak at the smallest, and at most 2 times the floor's.
// Exit code 0 when they are met, 1 when not, 2 when a run fails.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr double kMinRateRatio = 0.9;    // engine pages/s over the floor's
constexpr double kMaxPeakGrowth = 1.3;   // engine peak, largest over smallest row count
constexpr double kMaxPeakOverFloor = 2;  // engine peak over the floor's, largest row count

struct ProcessRun {
  double seconds = 0;
  double peak_mb = 0;
  bool ok = false;
};

// Runs `args` with standard output and error into `log`. The child's peak
// resident size also covers this process's image from before the exec,
// which is why this driver holds no data of its own.
ProcessRun RunProcess(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    close(fd);
    execv(argv[0], argv.data());
    dprintf(STDERR_FILENO, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss / 1024.0,
          WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page count pdfinfo reads in `pdf`, or 0 when it reads none.
int CountPages(const std::string& pdf) {
  const std::string command = "pdfinfo '" + pdf + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  int pages = 0;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::sscanf(line, "Pages: %d", &pages);
  }
  pclose(pipe);
  return pages;
}

struct Program {
  const char* name;
  std::vector<std::string> args;  // the command line, executable path first
  std::string pdf, log;
  double best_seconds = 0, peak_mb = 0;
  int pages = 0;
};

// Runs `program` once, keeping its best time and largest peak. Throws
// std::runtime_error with the program's output when it fails.
void Measure(Program& program, bool first) {
  const ProcessRun run = RunProcess(program.args, program.log);
  if (!run.ok) {
    throw std::runtime_error(std::string(program.name) + " failed:\n" + ReadFile(program.log));
  }
  program.best_seconds = first ? run.seconds : std::min(program.best_seconds, run.seconds);
  program.peak_mb = std::max(program.peak_mb, run.peak_mb);
}

struct Result {
  int rows;
  Program engine, floor;
};

Result MeasureRows(int rows, const std::string& dir) {
  const std::string data = dir + "/delivery_note_" + std::to_string(rows) + ".json";
  const std::string log = dir + "/write-data.log";
  if (!RunProcess({REPORT_FLOOR, "--write-data", std::to_string(rows), data}, log).ok) {
    throw std::runtime_error("report_floor --write-data failed:\n" + ReadFile(log));
  }
  Result r{rows,
           {"engine", {}, dir + "/engine.pdf", dir + "/engine.log"},
           {"floor", {}, dir + "/floor.pdf", dir + "/floor.log"}};
  r.engine.args = {PELPRINT_RENDER, DELIVERY_NOTE_TEMPLATE, "-o", r.engine.pdf, "--data", data};
  r.floor.args = {REPORT_FLOOR, data, r.floor.pdf};
  for (int run = 0; run < kRuns; ++run) {
    Measure(r.engine, run == 0);
    Measure(r.floor, run == 0);
  }
  r.engine.pages = CountPages(r.engine.pdf);
  r.floor.pages = CountPages(r.floor.pdf);
  std::filesystem::remove(data);
  return r;
}

double PagesPerSecond(const Program& p) { return p.pages / p.best_seconds; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> row_counts;
  for (int i = 1; i < argc; ++i) {
    const int rows = std::atoi(argv[i]);
    if (rows <= 0) {
      std::fputs("usage: report_whole_process [ROWS...]\n", stderr);
      return 2;
    }
    row_counts.push_back(rows);
  }
  if (row_counts.empty()) row_counts = {1000, 5000, 20000};
  std::sort(row_counts.begin(), row_counts.end());

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/report_whole_process.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("report_whole_process: mkdtemp");
    return 2;
  }
  const std::string dir = pattern;

  std::vector<Result> results;
  std::printf("%8s  %-7s %6s %9s %9s %9s\n", "rows", "program", "pages", "seconds", "pages/s",
              "peak MB");
  try {
    for (int rows : row_counts) {
      results.push_back(MeasureRows(rows, dir));
      const Result& r = results.back();
      for (const Program* p : {&r.engine, &r.floor}) {
        std::printf("%8d  %-7s %6d %9.3f %9.1f %9.1f\n", rows, p->name, p->pages, p->best_seconds,
                    PagesPerSecond(*p), p->peak_mb);
      }
      if (r.engine.pages == 0 || r.engine.pages != r.floor.pages) {
        throw std::runtime_error("the programs wrote different or unreadable documents (" +
                                 std::to_string(r.engine.pages) + " and " +
                                 std::to_string(r.floor.pages) + " pages)");
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "report_whole_process: %s\n(files kept in %s)\n", e.what(), dir.c_str());
    return 2;
  }
  std::filesystem::remove_all(dir);

  bool met = true;
  const auto verdict = [&met](bool ok) {
    met = met && ok;
    return ok ? "" : "  <- not met";
  };
  std::printf("\n");
  for (const Result& r : results) {
    const double ratio = PagesPerSecond(r.engine) / PagesPerSecond(r.floor);
    std::printf("%8d  engine/floor pages/s = %.2f (target >= %.2f)%s\n", r.rows, ratio,
                kMinRateRatio, verdict(ratio >= kMinRateRatio));
  }
  const Result& small = results.front();
  const Result& large = results.back();
  const double growth = large.engine.peak_mb / small.engine.peak_mb;
  std::printf("%8d  engine peak / engine peak at %d rows = %.2f (target <= %.2f)%s\n", large.rows,
              small.rows, growth, kMaxPeakGrowth, verdict(growth <= kMaxPeakGrowth));
  const double over_floor = large.engine.peak_mb / large.floor.peak_mb;
  std::printf("%8d  engine peak / floor peak = %.2f (target <= %.2f)%s\n", large.rows, over_floor,
              kMaxPeakOverFloor, verdict(over_floor <= kMaxPeakOverFloor));
  std::printf("targets %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
