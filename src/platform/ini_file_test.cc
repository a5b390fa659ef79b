/*
 * Exercises IniFile on real files in a temporary folder for each process: reading rules, value
 * length, encodings, refused and unreadable paths, in-place writes and round trips. Each test
 * writes exact bytes through WriteFile, loads them and checks Read, ReadString, Sections or Keys,
 * often from a table of cases traced one by one. TearDown removes the whole folder, so files left
 * by one test do not reach the next.
 */
#include "platform/ini_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps parallel test processes out of each other's files.
    dir_ = fs::temp_directory_path() / ("ini_file_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteFile(const std::string& bytes, const std::string& name = "pelprint.ini") {
    const std::string path = (dir_ / name).string();
    // Binary mode writes the bytes exactly, so CR, BOM and code-page bytes reach the file
    // unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(IniFileTest, ReadsWithProfileFileSemantics) {
  // Each line targets one rule: trimming, quotes, no inline comments, blanks inside keys, a
  // duplicate key, '=' inside a value, a commented key, a key outside any section, and a second
  // GENERAL section.
  const std::string path = WriteFile(
      "; comment\r\n"
      "top=outside any section\r\n"
      "[general]\r\n"
      "  DBHOST  =  127.0.0.1  \r\n"
      "dbname=\r\n"
      "quoted=\"  a b  \"\r\n"
      "single='x'\r\n"
      "half=\"open\r\n"
      "inline=x ; y\r\n"
      "pe   trace=on\r\n"
      "dbhost=second wins not\r\n"
      "equals=a=b\r\n"
      "no key line\r\n"
      ";dbuser=commented\r\n"
      "Año=2024\r\n"
      "[ Otra ]\r\n"
      "dbuser=OTRA\r\n"
      "[GENERAL]\r\n"
      "dbuser=in a second GENERAL section\r\n");
  const std::optional<IniFile> ini = IniFile::Load(path);
  ASSERT_TRUE(ini.has_value());
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"GENERAL", "dbhost", "127.0.0.1"},
      {"General", "DbHost", "127.0.0.1"},
      {"GENERAL", "dbname", ""},
      {"GENERAL", "quoted", "  a b  "},
      {"GENERAL", "single", "x"},
      {"GENERAL", "half", "\"open"},
      {"GENERAL", "inline", "x ; y"},
      {"GENERAL", "PE   TRACE", "on"},
      {"GENERAL", "pe trace", std::nullopt},
      {"GENERAL", "equals", "a=b"},
      {"GENERAL", "no key line", std::nullopt},
      {"GENERAL", "dbuser", std::nullopt},
      {"GENERAL", "AÑO", "2024"},
      {"GENERAL", "top", std::nullopt},
      {"otra", "dbuser", "OTRA"},
      {"missing", "dbhost", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini->Read(c.section, c.key), c.value);
  }
  EXPECT_EQ(ini->ReadString("GENERAL", "dbport", "3055"), "3055");
  EXPECT_EQ(ini->ReadString("GENERAL", "dbname", "pelumar"), "");
  // The first header's spelling is kept, the duplicate GENERAL is dropped, and the blanks around
  // "Otra" are trimmed.
  EXPECT_EQ(ini->Sections(), (std::vector<std::string>{"general", "Otra"}));
  EXPECT_EQ(ini->Keys("Otra"), (std::vector<std::string>{"dbuser"}));
}

TEST_F(IniFileTest, ValuesStopAt2047Characters) {
  const std::string long_value(3000, 'x');
  std::string accented;
  for (int i = 0; i < 2100; ++i) accented += "ñ";
  const std::optional<IniFile> ini =
      IniFile::Load(WriteFile("[s]\nk=" + long_value + "\nn=" + accented + "\n"));
  ASSERT_TRUE(ini.has_value());
  EXPECT_EQ(ini->Read("s", "k")->size(), 2047u);
  // Each 'ñ' is one UTF-16 unit and two UTF-8 bytes, so 2047 characters give 4094 bytes.
  EXPECT_EQ(ini->Read("s", "n")->size(), 2047u * 2);
}

TEST_F(IniFileTest, ReadsEveryEncodingItMayMeet) {
  // A UTF-16LE body after its FF FE mark, with no final line break. 'ñ' is F1 00 and '€' is AC 20.
  static const char kUtf16[] = "\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0d\0b\0n\0a\0m\0e\0=\0A\0\xF1\0o\0 \0\xAC\x20";
  struct Case {
    const char* label;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf-8", "[GENERAL]\r\ndbname=Año €\r\n"},
      {"utf-8 with BOM", "\xEF\xBB\xBF[GENERAL]\r\ndbname=Año €\r\n"},
      {"windows-1252", "[GENERAL]\r\ndbname=A\xF1o \x80\r\n"},
      {"utf-16le", std::string(kUtf16, sizeof kUtf16 - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<IniFile> ini = IniFile::Load(WriteFile(c.bytes));
    ASSERT_TRUE(ini.has_value());
    // All four encodings must give the same UTF-8 value.
    EXPECT_EQ(ini->Read("general", "dbname"), "Año €");
  }
}

TEST_F(IniFileTest, MissingUnreadableAndBinaryFiles) {
  // A missing file and a path through a missing folder both give nullopt.
  EXPECT_FALSE(IniFile::Load((dir_ / "none.ini").string()).has_value());
  EXPECT_FALSE(IniFile::Load((dir_ / "no/such/folder.ini").string()).has_value());

  // The folder itself exists, so it loads as an empty profile and not as nullopt.
  const std::optional<IniFile> folder = IniFile::Load(dir_.string());
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->Sections().empty());

  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 151 + 7) % 256));
  // Arbitrary bytes still load, but they produce no usable key.
  const std::optional<IniFile> garbage = IniFile::Load(WriteFile(binary, "binary.ini"));
  ASSERT_TRUE(garbage.has_value());
  EXPECT_EQ(garbage->Read("GENERAL", "dbhost"), std::nullopt);

  // Access checks do not stop root, so the unreadable-file case runs only for other users.
  if (::geteuid() != 0) {  // root reads any file
    const std::string path = WriteFile("[GENERAL]\ndbhost=x\n", "locked.ini");
    ::chmod(path.c_str(), 0);
    const std::optional<IniFile> locked = IniFile::Load(path);
    ASSERT_TRUE(locked.has_value());
    EXPECT_EQ(locked->Read("GENERAL", "dbhost"), std::nullopt);
  }
}

TEST_F(IniFileTest, OnlyRegularFilesUpToTheLimitAreRead) {
  const std::string fifo = (dir_ / "pipe.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir_ / "link.ini").string();
  fs::create_symlink(WriteFile("[GENERAL]\ndbhost=enlazado\n", "target.ini"), link);
  std::string at_limit = "[GENERAL]\ndbhost=grande\n;";
  // Padding the trailing comment line with 'x' makes the file exactly kMaxFileSize bytes while
  // keeping its key readable. The "over" case adds one more byte.
  at_limit.resize(IniFile::kMaxFileSize, 'x');
  struct Case {
    std::string path;
    const char* refusal;  // nullptr: read
    const char* dbhost;
  };
  const Case cases[] = {
      {"/dev/zero", "no es un archivo regular", nullptr},
      {"/dev/null", "no es un archivo regular", nullptr},
      {fifo, "no es un archivo regular", nullptr},  // no writer: would wait for ever
      {WriteFile(at_limit + "x", "over.ini"), "supera el tamaño máximo de 1024 KiB", nullptr},
      {WriteFile(at_limit, "limit.ini"), nullptr, "grande"},
      {link, nullptr, "enlazado"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.refusal != nullptr) {
      // The refusal message must name both the path and the reason.
      EXPECT_THAT([&] { IniFile::Load(c.path); },
                  ThrowsMessage<IniFileRefused>(AllOf(HasSubstr(c.path), HasSubstr(c.refusal))));
    } else {
      const std::optional<IniFile> ini = IniFile::Load(c.path);
      ASSERT_TRUE(ini.has_value());
      EXPECT_EQ(ini->Read("GENERAL", "dbhost"), c.dbhost);
    }
  }
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsTheRest) {
  const std::string original =
      "; pelprint\r\n[GENERAL]\r\ndbhost=127.0.0.1\r\n; the port\r\nDBPORT=3050\r\n\r\n[Otra]\r\nx=1\r\n";
  const std::string path = WriteFile(original);
  IniFile ini = *IniFile::Load(path);
  // The key is matched case-insensitively and rewritten in the new spelling, in the same place.
  ini.Write("general", "dbport", "3055");
  // The CR LF inside the value is flattened, and the key goes after DBPORT but before the blank
  // line that precedes "[Otra]".
  ini.Write("GENERAL", "dbuser", "ANA\r\nINJECTED=1");
  ini.Write("nueva", "k", "v");
  ini.Save(path);
  EXPECT_EQ(ReadFile(path),
            "; pelprint\r\n[GENERAL]\r\ndbhost=127.0.0.1\r\n; the port\r\ndbport=3055\r\n"
            "dbuser=ANA  INJECTED=1\r\n\r\n[Otra]\r\nx=1\r\n\r\n[nueva]\r\nk=v\r\n");
  const IniFile again = *IniFile::Load(path);
  // Reading back proves the flattened value did not create a key of its own.
  EXPECT_EQ(again.Read("GENERAL", "INJECTED"), std::nullopt);
  EXPECT_EQ(again.Read("GENERAL", "dbport"), "3055");
}

TEST_F(IniFileTest, SaveKeepsTheEncodingAndLineEnds) {
  const std::string path = WriteFile("[s]\nk=A\xF1o\n");
  IniFile ini = *IniFile::Load(path);
  ini.Write("s", "k", "Mañana €");
  ini.Save(path);
  // The literal is split so that the hex escape \xF1 cannot take the following 'a' as another hex
  // digit. The file keeps Windows-1252 and LF.
  EXPECT_EQ(ReadFile(path), "[s]\nk=Ma\xF1" "ana \x80\n");

  IniFile fresh = IniFile::Empty();
  fresh.Write("GENERAL", "dbname", "año");
  const std::string fresh_path = (dir_ / "fresh.ini").string();
  fresh.Save(fresh_path);
  // An Empty profile is saved as UTF-8 with CRLF line ends.
  EXPECT_EQ(ReadFile(fresh_path), "[GENERAL]\r\ndbname=año\r\n");

  // Saving into a missing folder throws, and the message names the path.
  EXPECT_THAT([&] { fresh.Save((dir_ / "no/such/folder.ini").string()); },
              ThrowsMessage<std::runtime_error>(HasSubstr("no/such/folder.ini")));
}

}  // namespace
}  // namespace platform
