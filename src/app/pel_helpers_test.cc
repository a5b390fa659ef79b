#include "app/pel_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(PelHelpersTest, ParameterLinesMaskPasswords) {
  struct Case {
    const char* name;
    const char* value;
    const char* line;
  };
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

}  // namespace
