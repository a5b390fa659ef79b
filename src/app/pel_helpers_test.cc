/*
 * Checks the helpers that stand apart from a full run: the masking of parameter log lines,
 * shut-down with nothing created, and a start-up that fails part-way. These tests share the
 * program-wide PelHelpers objects, so each one leaves them as later tests expect: shut down, with
 * the overrides empty and logging off.
 */
#include "app/pel_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/error.h"

namespace {

TEST(PelHelpersTest, ParameterLinesMaskPasswords) {
  struct Case {
    const char* name;
    const char* value;
    const char* line;
  };
  // Masking matches "password" anywhere in the name and in any case: "PASSWORD" is masked, while
  // "passwor" stays visible.
  const Case cases[] = {
      {"tipodoc", "ctFacturaVenta", "Parámetro:tipodoc = ctFacturaVenta"},
      {"filtro", "a=b", "Parámetro:filtro = a=b"},
      {"", "x", "Parámetro: = x"},
      {"dbpassword", "s3cr3t", "Parámetro:dbpassword = ****"},
      {"autologinpassword", "s3cr3t", "Parámetro:autologinpassword = ****"},
      {"PASSWORD", "s3cr3t", "Parámetro:PASSWORD = ****"},
      {"passwor", "visible", "Parámetro:passwor = visible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PelHelpers::ParameterLine(c.name, c.value), c.line);
  }
  // A parameter named by a password that starts with "-": its name is the secret.
  EXPECT_EQ(PelHelpers::ParameterLine("s3cr3t", "-tipodoc", true), "Parámetro:**** = ****");
}

TEST(PelHelpersTest, ShutDownToleratesObjectsNeverCreated) {
  PelHelpers::FormOverride = "F";
  PelHelpers::PrinterOverride = "P";
  PelHelpers::ShutDown();
  EXPECT_EQ(PelHelpers::DM1, nullptr);
  EXPECT_EQ(PelHelpers::Parameters, nullptr);
  EXPECT_EQ(PelHelpers::FormOverride, "");
  EXPECT_EQ(PelHelpers::PrinterOverride, "");
}

TEST(PelHelpersTest, StartUpFailureLeavesObjectsThatLogLineAndShutDownHandle) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps runs of this test in different processes from sharing
  // one log.
  const fs::path dir = fs::temp_directory_path() / ("pel_helpers_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // No INI file and a port where nothing listens: DM1 is created, the
  // settings store cannot read the company list and start-up raises.
  EXPECT_THAT([&] { PelHelpers::StartUp({(dir / "pelprint").string(), "-log", "-port", "1", "-a", "x"}); },
              ::testing::ThrowsMessage<db::Error>(::testing::HasSubstr("Failed to establish a connection")));
  ASSERT_NE(PelHelpers::DM1, nullptr);
  EXPECT_NE(PelHelpers::Printers, nullptr);
  EXPECT_TRUE(PelHelpers::LogEnabled);
  EXPECT_EQ(PelHelpers::Parameters->Value("a"), "x");
  EXPECT_EQ(PelHelpers::Parameters->Value("copias"), "");  // step 7 never ran

  PelHelpers::LogLine("  línea tal cual  ");
  PelHelpers::ShutDown();
  EXPECT_EQ(PelHelpers::Printers, nullptr);
  // DM1 was released by ShutDown, so this line reaches no log and must not appear in the file.
  PelHelpers::LogLine("after shut-down: nowhere");
  // Resets the switch StartUp turned on, so that later tests in this process do not log.
  PelHelpers::LogEnabled = false;

  std::ifstream in(dir / "pelprint.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  // The line is kept untrimmed and written in Windows-1252 ("í" as byte 0xED), with CR LF.
  // Shut-down's disconnect line comes last.
  EXPECT_THAT(log, ::testing::EndsWith("\r\n  l\xEDnea tal cual  \r\nDesconectando de la base de datos\r\n"));
  fs::remove_all(dir);
}

}  // namespace
