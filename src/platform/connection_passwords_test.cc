/*
 * Checks how ConnectionPasswords::Load picks each password: built-in defaults with no INI file and
 * no environment, then an INI key ahead of an environment variable ahead of the default. The
 * fixture clears the three variables before and after each test, so values set in one test never
 * leak into another.
 */
#include "platform/connection_passwords.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

class ConnectionPasswordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These are the three variables that Load consults, one for each member.
    for (const char* v : {"PELPRINT_SYSDBA_PASSWORD", "PELPRINT_SYSDBA_PARAM_PASSWORD", "PELPRINT_USER_PASSWORD"}) {
      ::unsetenv(v);
    }
  }
  // Clearing again after the test stops the setenv calls below from reaching later tests in the
  // same process.
  void TearDown() override { SetUp(); }
};

TEST_F(ConnectionPasswordsTest, DefaultsAreTheBuiltInValues) {
  const ConnectionPasswords p = ConnectionPasswords::Load(nullptr);
  EXPECT_EQ(p.sysdba, "tollgrane");
  EXPECT_EQ(p.sysdba_parameters, "#vientoclaro44190#");
  EXPECT_EQ(p.user, "q7vxk2#pt9#40");
  // The free function must agree with the user member's default, because the settings store relies
  // on it.
  EXPECT_EQ(DefaultUserPassword(), "q7vxk2#pt9#40");
}

TEST_F(ConnectionPasswordsTest, IniKeyBeatsEnvironmentWhichBeatsDefault) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("passwords_" + std::to_string(::getpid()) + ".ini")).string();
  // The section and key are spelled in other letter cases to show that the lookup ignores case,
  // and the empty sysdba key shows that a present but empty value still counts as present.
  std::ofstream(path) << "[general]\nUSERPASSWORD=from-ini\nsysdbapassword=\n";
  const std::optional<IniFile> ini = IniFile::Load(path);
  // The file can be removed right away, because the loaded IniFile keeps its lines in memory.
  std::filesystem::remove(path);
  ::setenv("PELPRINT_USER_PASSWORD", "from-env", 1);
  ::setenv("PELPRINT_SYSDBA_PARAM_PASSWORD", "param-env", 1);

  const ConnectionPasswords p = ConnectionPasswords::Load(&*ini);
  EXPECT_EQ(p.user, "from-ini");
  // An empty INI value wins over the default; it does not fall back to it.
  EXPECT_EQ(p.sysdba, "");  // present and empty
  EXPECT_EQ(p.sysdba_parameters, "param-env");
  // With no INI file, the user password comes from the environment variable set above.
  EXPECT_EQ(ConnectionPasswords::Load(nullptr).user, "from-env");
}

}  // namespace
}  // namespace platform
