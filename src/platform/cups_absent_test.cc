// The printer list when no CUPS scheduler answers: no printers, no error.
#include "platform/testing/silent_scheduler.h"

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
  // Nothing listens on this per-process socket path, so the connection fails at once.
  const std::string socket = "/tmp/pelprint-no-cups-" + std::to_string(::getpid()) + ".sock";
  cupsSetServer(socket.c_str());
  PrinterList list = PrinterList::FromCups();
  // Passing nullptr returns CUPS to its default server, so later tests are not pointed at this
  // socket.
  cupsSetServer(nullptr);
  EXPECT_TRUE(list.Printers().empty());
  EXPECT_EQ(list.PrinterIndex(), -1);
  EXPECT_EQ(list.DefaultIndex(), -1);
  // A refused connection is treated as "no scheduler" and gives no message. That differs from the
  // silent scheduler below, which does give one.
  EXPECT_EQ(list.SchedulerProblem(), "");
  // -1 means "no printer selected" and is accepted even on an empty list. Any real index on an
  // empty list is out of range.
  EXPECT_NO_THROW(list.SetPrinterIndex(-1));
  EXPECT_THROW(list.SetPrinterIndex(0), std::out_of_range);
}

using platform::testing::SilentScheduler;

TEST(CupsAbsentTest, SchedulerThatDoesNotAnswerMeansNoPrintersAndSaysWhy) {
  SilentScheduler scheduler;
  cupsSetServer(scheduler.server().c_str());
  // The 500 ms bound shows up in the message as "0.5 s".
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
  // The variable holds seconds and is turned into milliseconds ("0.25" gives 250). An unset,
  // empty, zero, negative, non-numeric or suffixed value falls back to 5000 ms.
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
  // A single-element list has only index 0, so index 1 throws.
  EXPECT_THROW(PrinterList({"A"}, 1), std::out_of_range);
}

}  // namespace
}  // namespace platform
