// Needs a running CUPS scheduler (the test script starts one with the queue
// PROBE_RAW); skips when there is none.
#include "platform/printers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace platform {
namespace {

// Runs the command through the shell and returns all it printed on standard output; an empty
// string when popen fails, and the exit status is ignored.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Adds a raw queue for the test's lifetime.
class ExtraQueue {
 public:
  // Adds the queue as a raw printer that writes to /dev/null, and the destructor deletes it again.
  // Their output goes to the pipe, so nothing reaches the test log.
  explicit ExtraQueue(std::string name) : name_(std::move(name)) {
    Shell("lpadmin -p " + name_ + " -E -v file:/dev/null -m raw 2>&1");
  }
  ~ExtraQueue() { Shell("lpadmin -x " + name_ + " 2>&1"); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class PrinterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string status = Shell("lpstat -r 2>&1");
    // Both checks must pass, so a message that says the scheduler is not running is never taken
    // for a running one.
    if (status.find("is running") == std::string::npos || status.find("not running") != std::string::npos) {
      GTEST_SKIP() << "no CUPS scheduler running";
    }
  }
};

TEST_F(PrinterListTest, ListsTheQueuesInCupsOrderWithTheDefaultCurrent) {
  // The process id in the name keeps concurrent runs from sharing a queue.
  ExtraQueue queue("PELPRINT_TEST_" + std::to_string(::getpid()));
  PrinterList list = PrinterList::FromCups();

  std::vector<std::string> expected;
  std::istringstream lines(Shell("lpstat -e"));
  for (std::string line; std::getline(lines, line);) {
    // Blank lines and lines holding a slash are left out, so only plain queue names are expected,
    // in lpstat's order.
    if (!line.empty() && line.find('/') == std::string::npos) expected.push_back(line);
  }
  ASSERT_GE(expected.size(), 2u) << "the scheduler should hold PROBE_RAW and " << queue.name();
  EXPECT_EQ(list.Printers(), expected);

  const std::string default_line = Shell("lpstat -d");
  const size_t colon = default_line.find(": ");
  int default_index = -1;
  // Without ": " there is no default, and -1 stays expected. Otherwise the name after it is
  // trimmed of the trailing newline and spaces.
  if (colon != std::string::npos) {
    std::string name = default_line.substr(colon + 2);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] == name) default_index = static_cast<int>(i);
    }
  }
  EXPECT_EQ(list.PrinterIndex(), default_index);
  EXPECT_EQ(list.DefaultIndex(), default_index);

  list.SetPrinterIndex(0);
  EXPECT_EQ(list.PrinterIndex(), 0);
  // -1 is accepted as no current printer.
  list.SetPrinterIndex(-1);
  EXPECT_EQ(list.PrinterIndex(), -1);
  // Indices past the end or below -1 throw, and a call that throws leaves the current index
  // unchanged.
  EXPECT_THROW(list.SetPrinterIndex(static_cast<int>(expected.size())), std::out_of_range);
  EXPECT_THROW(list.SetPrinterIndex(-2), std::out_of_range);
  EXPECT_EQ(list.PrinterIndex(), -1);
}

}  // namespace
}  // namespace platform
