/*
 * Checks the path helpers: extension replacement on the last component only, the folder part with
 * its trailing '/', and the running test binary's own resolved path.
 */
#include "platform/executable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace platform {
namespace {

TEST(ExecutableTest, ChangesOnlyTheExtensionOfTheLastComponent) {
  struct Case {
    const char* path;
    const char* ext;
    const char* expected;
  };
  // Covers appending, replacing, a dot in a folder name, several dots in a name, and a bare name
  // with no folder.
  const Case cases[] = {
      {"/opt/pelprint/pelprint", ".log", "/opt/pelprint/pelprint.log"},
      {"/opt/pelprint/pelprint.bin", ".log", "/opt/pelprint/pelprint.log"},
      {"/opt/pelprint/pelprint.bin", ".ini", "/opt/pelprint/pelprint.ini"},
      {"/tmp/x.d/pelprint", ".log", "/tmp/x.d/pelprint.log"},
      {"/tmp/x.d/a.b.c", ".ini", "/tmp/x.d/a.b.ini"},
      {"pelprint", ".log", "pelprint.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected);
  }
}

TEST(ExecutableTest, FolderKeepsItsTrailingSeparator) {
  EXPECT_EQ(ExtractFilePath("/opt/pelprint/pelprint.ini"), "/opt/pelprint/");
  EXPECT_EQ(ExtractFilePath("/pelprint"), "/");
  EXPECT_EQ(ExtractFilePath("pelprint"), "");
}

TEST(ExecutableTest, PathIsTheResolvedRunningBinary) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  // The expected name is the name of this test's own binary. The checks also show the result is
  // absolute, a regular file and not a link.
  EXPECT_EQ(std::filesystem::path(path).filename(), "platform_executable_test");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
}

}  // namespace
}  // namespace platform
