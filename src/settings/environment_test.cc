/*
 * Tests MajorVersionOf on sample kernel release texts and checks that ProcessEnvironment fills
 * every field from the process.
 */
#include "settings/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"
#include "platform/printers.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"

namespace {

TEST(MajorVersionOfTest, ReadsTheLeadingNumberOfAKernelRelease) {
  struct Case {
    const char* release;
    int major;
  };
  // "" and "x6.1" both give -1 because neither starts with a digit; "4" shows that a number with
  // no dot is read whole.
  const Case cases[] = {
      {"6.1.0-18-amd64", 6}, {"5.10.0-28-cloud-amd64", 5}, {"10.2", 10}, {"4", 4}, {"", -1}, {"x6.1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    EXPECT_EQ(settings::MajorVersionOf(c.release), c.major);
  }
}

TEST(ProcessEnvironmentTest, TakesTheProcessPieces) {
  db::Connection dm1;
  TPelRegistry registry(dm1, platform::RegionalFormatsFor("es_ES"));
  // The list starts with index 1 selected, which the first index check expects.
  platform::PrinterList printers({"Oficina", "Almacen"}, 1);
  const settings::Environment environment =
      settings::ProcessEnvironment(dm1, registry, printers, {"-tablet", "-p"});
  EXPECT_EQ(environment.master_connection, &dm1);
  EXPECT_EQ(environment.arguments, (std::vector<std::string>{"-tablet", "-p"}));
  // The paths are checked only by their endings, which name the test executable itself.
  EXPECT_TRUE(environment.executable_path.ends_with("/settings_environment_test"));
  EXPECT_TRUE(environment.user_data_path.ends_with("/Tervadyne/settings_environment_test/"));
  EXPECT_EQ(environment.common_data_path, "/var/lib/Tervadyne/settings_environment_test/");
  ASSERT_TRUE(environment.os_major_version);
  // This reads the real kernel through uname, so only a positive result is required.
  EXPECT_GT(environment.os_major_version(), 0);
  EXPECT_TRUE(environment.quick_registry_get);
  ASSERT_TRUE(environment.current_printer_index);
  // The index of the list as it is when the store asks, not when it was made.
  EXPECT_EQ(environment.current_printer_index(), 1);
  // Changing the index after the environment was built checks that the lambda reads the list live.
  printers.SetPrinterIndex(0);
  EXPECT_EQ(environment.current_printer_index(), 0);
}

}  // namespace
