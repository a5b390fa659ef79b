/*
 * Checks CreateNewFile in a temporary directory of its own. It writes arbitrary bytes, NUL and CR
 * LF included, under a new name. It leaves an existing file and a dangling symbolic link
 * untouched, and throws IoError with the "crear" message when the parent directory is missing.
 */
#include "platform/line_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Binary mode returns bytes such as NUL and CR LF exactly as stored.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CreateNewFileTest, WritesOnlyWhereNothingOfThatNameExists) {
  // The process id keeps simultaneous runs apart; remove_all clears what an earlier run left
  // behind.
  const fs::path dir = fs::temp_directory_path() / ("pelprint_line_file_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "existe.fr3") << "lo que había";
  fs::create_symlink(dir / "destino.fr3", dir / "enlace.fr3");  // a link to nothing is something too

  // The explicit length 5 keeps the embedded NUL, where a plain C string would end.
  EXPECT_TRUE(CreateNewFile((dir / "nuevo.fr3").string(), std::string("a\0b\r\n", 5)));
  EXPECT_EQ(ReadFile(dir / "nuevo.fr3"), std::string("a\0b\r\n", 5));
  EXPECT_FALSE(CreateNewFile((dir / "existe.fr3").string(), "otra cosa"));
  EXPECT_EQ(ReadFile(dir / "existe.fr3"), "lo que había");
  EXPECT_FALSE(CreateNewFile((dir / "enlace.fr3").string(), "otra cosa"));
  // The link's target still does not exist, so open did not follow the link.
  EXPECT_FALSE(fs::exists(dir / "destino.fr3"));
  const std::string missing = (dir / "no" / "nuevo.fr3").string();
  EXPECT_THAT([&] { CreateNewFile(missing, "x"); },
              ThrowsMessage<IoError>(StrEq("Error de E/S al crear " + missing + ": No such file or directory")));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
