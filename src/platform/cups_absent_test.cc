// The printer list when no CUPS scheduler answers: no printers, no error.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
  EXPECT_NO_THROW(list.SetPrinterIndex(-1));
  EXPECT_THROW(list.SetPrinterIndex(0), std::out_of_range);
}

TEST(CupsAbsentTest, GivenListsCheckTheirIndex) {
  PrinterList list({"A", "B"}, 1);
  EXPECT_EQ(list.PrinterIndex(), 1);
  EXPECT_THROW(PrinterList({"A"}, 1), std::out_of_range);
}

}  // namespace
}  // namespace platform
