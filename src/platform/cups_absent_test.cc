// The printer list when no CUPS scheduler answers: no printers, no error.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

#include "platform/printers.h"

namespace platform {
namespace {

TEST(CupsAbsentTest, NoSchedulerMeansNoPrinters) {
  const std::string socket = "/tmp/pelprint-no-cups-" + std::to_string(::getpid()) + ".sock";
  cupsSetServer(socket.c_str());
  PrinterList list = PrinterList::FromCups();
  cupsSetServer(nullptr);
  EXPECT_TRUE(list.Printers().empty());
  EXPECT_EQ(list.PrinterIndex(), -1);
  EXPECT_EQ(list.DefaultIndex(), -1);
  EXPECT_EQ(list.SchedulerProblem(), "");
  EXPECT_NO_THROW(list.SetPrinterIndex(-1));
  EXPECT_THROW(list.SetPrinterIndex(0), std::out_of_range);
}

// A scheduler that accepts connections (the kernel completes them) and
// never answers.
class SilentScheduler {
 public:
  SilentScheduler() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentScheduler() { ::close(fd_); }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int port_ = 0;
};

TEST(CupsAbsentTest, SchedulerThatDoesNotAnswerMeansNoPrintersAndSaysWhy) {
  SilentScheduler scheduler;
  cupsSetServer(scheduler.server().c_str());
  PrinterList list = PrinterList::FromCups(std::chrono::milliseconds(500));
  cupsSetServer(nullptr);
  EXPECT_TRUE(list.Printers().empty());
  EXPECT_EQ(list.PrinterIndex(), -1);
  EXPECT_EQ(list.SchedulerProblem(),
            "El servidor de impresión 127.0.0.1 no respondió en 0.5 s: se continúa sin impresoras");
}

TEST(CupsAbsentTest, WaitBoundComesFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    long long milliseconds;
  };
  const Case cases[] = {{nullptr, 5000}, {"", 5000},   {"2", 2000},   {"0.25", 250},
                        {"0", 5000},     {"-1", 5000}, {"abc", 5000}, {"3s", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    if (c.value == nullptr) {
      ::unsetenv("PELPRINT_CUPS_TIMEOUT");
    } else {
      ::setenv("PELPRINT_CUPS_TIMEOUT", c.value, 1);
    }
    EXPECT_EQ(SchedulerWaitBound().count(), c.milliseconds);
  }
  ::unsetenv("PELPRINT_CUPS_TIMEOUT");
}

TEST(CupsAbsentTest, GivenListsCheckTheirIndex) {
  PrinterList list({"A", "B"}, 1);
  EXPECT_EQ(list.PrinterIndex(), 1);
  EXPECT_THROW(PrinterList({"A"}, 1), std::out_of_range);
}

}  // namespace
}  // namespace platform
