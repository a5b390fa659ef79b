// The in-memory side of the settings store: built-in defaults, the settings
// INI file, the command line and the adjustments at the end of creation.
// No database: the store is created without a master connection.

#include "settings/pel_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace {

namespace fs = std::filesystem;

// A scratch installation per test: <root>/inst/bin/pelprint is the
// executable; the data folders are fixed texts.
class SettingsSourcesTest : public testing::Test {
 protected:
  // Builds a fresh root from the process id and test name, so parallel runs and separate tests
  // never share files. It clears anything left from an earlier run before making inst/bin for the
  // executable.
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / "pelprint-settings-tests" /
            (std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "inst" / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Both folder helpers end in a slash, matching how the store reports its path settings.
  std::string BinFolder() const { return (root_ / "inst" / "bin").string() + "/"; }
  std::string InstFolder() const { return (root_ / "inst").string() + "/"; }

  // There is no master connection, so database-backed names read empty and Databases() stays
  // empty. Kernel version 5 and printer index 2 are the defaults here; DerivedAdjustments replaces
  // both.
  settings::Environment MakeEnvironment(std::vector<std::string> arguments = {}) const {
    settings::Environment environment;
    environment.arguments = std::move(arguments);
    environment.executable_path = BinFolder() + "pelprint";
    environment.user_data_path = "/home/ana/.local/share/Tervadyne/Pelprint/";
    environment.common_data_path = "/var/lib/Tervadyne/Pelprint/";
    environment.os_major_version = [] { return 5; };
    environment.current_printer_index = [] { return 2; };
    return environment;
  }

  std::string WriteFile(const std::string& name, const std::string& text) const {
    const fs::path path = root_ / name;
    // Binary mode keeps \r\n line endings exactly as given. The file is closed when the temporary
    // stream is destroyed at the end of the statement, before the store reads it.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  static std::string ReadFile(const std::string& path) {
    // Reads the raw bytes of the file, so line checks see exactly what UpdateINI wrote.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
};

// The value is a std::string so expectations can be built at run time from the folder helpers.
struct Expected {
  const char* name;
  std::string value;
};

// Checks each expected name in turn, tagging any failure with the name.
void ExpectSettings(TPelSettings& store, const std::vector<Expected>& expected) {
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(store.GetProperty(e.name), e.value);
  }
}

TEST_F(SettingsSourcesTest, BuiltInDefaults) {
  TPelSettings store(MakeEnvironment());
  const std::string user = "/home/ana/.local/share/Tervadyne/Pelprint/";
  // The base path is the executable's folder with its bin level dropped, so the data, icon and
  // module paths sit under inst/. Updates, cache, prefetch and help sit under the user data
  // folder. The configuration file sits beside the executable, and default printer is printer
  // index 2 turned into text.
  ExpectSettings(store, {
                            {"database host", ""},
                            {"database protocol", "firebird-3.0"},
                            {"database port", "3055"},
                            {"database name", "pelumar"},
                            {"database user", "TERVADYNE"},
                            {"database password", "q7vxk2#pt9#40"},
                            {"exe path", BinFolder()},
                            {"base path", InstFolder()},
                            {"data path", InstFolder() + "data/"},
                            {"icon path", InstFolder() + "icons/"},
                            {"module path", InstFolder() + "modules/"},
                            {"user path", user},
                            {"updates path", user + "updates/"},
                            {"cache path", user + "cache/"},
                            {"prefetch path", user + "prefetch/"},
                            {"help path", user + "help/"},
                            {"common path", "/var/lib/Tervadyne/Pelprint/"},
                            {"configuration file user", user + "pelumar.ini"},
                            {"show debug messages", "on"},
                            {"show warning messages", "on"},
                            {"tablet", "off"},
                            {"pda", "off"},
                            {"form borders", "on"},
                            {"background window", "on"},
                            {"show menu", "on"},
                            {"configuration file", BinFolder() + "pelumar.ini"},
                            {"automatic updates", "on"},
                            {"database module access", "on"},
                            {"check mail", "off"},
                            {"mapi", "off"},
                            {"pelmail", "off"},
                            {"printerborders", "off"},
                            {"web", "on"},
                            {"trace", ""},
                            {"country", "11"},
                            {"allow minimize", "on"},
                            {"initial wait", "off"},
                            {"default printer", "2"},
                            {"autologin user", ""},
                            {"terminal server", ""},
                        });
  // No master connection means no company list.
  EXPECT_TRUE(store.Databases().empty());
}

TEST_F(SettingsSourcesTest, BaseFolderDropsEveryBinLevelIgnoringCase) {
  struct Case {
    const char* executable;
    const char* base;
  };
  // The expected bases drop each /bin/ folder, in any letter case, with matches that do not
  // overlap. In /opt/bin/bin/ the first match takes the shared slash, so the second bin survives.
  // binario is not a bin folder. A bare file name gives an empty base, so the data path becomes
  // the relative data/.
  const Case cases[] = {
      {"/usr/local/bin/pelprint", "/usr/local/"},
      {"/opt/Pelumar/BIN/x/Bin/pelprint", "/opt/Pelumar/x/"},
      {"/opt/bin/bin/pelprint", "/opt/bin/"},  // occurrences do not overlap
      {"/opt/binario/pelprint", "/opt/binario/"},
      {"pelprint", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    settings::Environment environment = MakeEnvironment();
    environment.executable_path = c.executable;
    TPelSettings store(environment);
    EXPECT_EQ(store.GetProperty("base path"), c.base);
    EXPECT_EQ(store.GetProperty("data path"), std::string(c.base) + "data/");
  }
}

TEST_F(SettingsSourcesTest, CommandLineOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<Expected> expected;
  };
  // Value options such as -dbhost and -country take the next argument in any letter case, even one
  // that looks like an option. So -dbhost -tablet sets the host to -tablet and still turns tablet
  // on. Some flags are case-sensitive: -TABLET and -Wait change nothing, and -AUTOEXECUTE sets the
  // value and hides the background window but leaves the menu shown. Later flags override earlier
  // ones, and unknown options are ignored.
  const Case cases[] = {
      {{"-DBHOST", "srv"}, {{"database host", "srv"}}},
      {{"-dbhost", "srv", "-dbprotocol", "firebird", "-dbname", "/d/x.fdb", "-dbuser", "U", "-dbpassword",
        "pw"},
       {{"database host", "srv"},
        {"database protocol", "firebird"},
        {"database name", "/d/x.fdb"},
        {"database user", "U"},
        {"database password", "pw"}}},
      {{"-TABLET"}, {{"tablet", "off"}}},
      {{"-tablet"}, {{"tablet", "on"}}},
      {{"-TS"},
       {{"terminal server", "on"}, {"background window", "on"}, {"web", "off"}, {"allow minimize", "off"}}},
      {{"-dbhost", "-tablet"}, {{"database host", "-tablet"}, {"tablet", "on"}}},
      {{"-autoexecute", "Ventas.Albaranes"},
       {{"autoexecute", "Ventas.Albaranes"}, {"show menu", "off"}, {"background window", "off"}, {"web", "off"}}},
      {{"-AUTOEXECUTE", "x"}, {{"autoexecute", "x"}, {"show menu", "on"}, {"background window", "off"}}},
      {{"-pda", "-enableborders"},
       {{"pda", "on"}, {"form borders", "on"}, {"background window", "off"}, {"show menu", "off"}}},
      {{"-dbhost"}, {{"database host", ""}}},
      {{"-autologinuser", "ana", "-autologinpassword", "s3"},
       {{"autologin user", "ana"}, {"autologin password", "s3"}}},
      {{"-trace", "/tmp/t", "-country", "34"}, {{"trace", "/tmp/t"}, {"country", "34"}}},
      {{"-Country", "34", "-TRACE", "x"}, {{"country", "34"}, {"trace", "x"}}},
      {{"-enableautomaticupdates"}, {{"automatic updates", "on"}}},
      {{"-disableautomaticupdates"}, {{"automatic updates", "off"}}},
      {{"-disabledma"}, {{"database module access", "off"}}},
      {{"-disabledma", "-dma"}, {{"database module access", "on"}}},
      {{"-mapi"}, {{"mapi", "on"}}},
      {{"-mapi", "-nomapi"}, {{"mapi", "off"}}},
      {{"-synchronize"}, {{"synchronize reflective", "on"}}},
      {{"-printerborders"}, {{"printerborders", "on"}}},
      {{"-nominimize"}, {{"allow minimize", "off"}}},
      {{"-pelmail"}, {{"pelmail", "on"}}},
      {{"-pelumarmail"}, {{"pelmail", "on"}}},
      {{"-noweb"}, {{"web", "off"}}},
      {{"-disableborders"}, {{"form borders", "off"}}},
      {{"-disablebackground"}, {{"background window", "off"}}},
      {{"-disablebackground", "-enablebackground"}, {{"background window", "on"}}},
      {{"-disablemenu"}, {{"show menu", "off"}}},
      {{"-disablemenu", "-enablemenu"}, {{"show menu", "on"}}},
      {{"-checkmail"}, {{"check mail", "on"}}},
      {{"-wait"}, {{"initial wait", "on"}}},
      {{"-Wait"}, {{"initial wait", "off"}}},
      {{"-dbport", "3050"}, {{"database port", "3055"}}},  // no such option
      {{"-dbhost", "", "srv"}, {{"database host", "srv"}}},  // an empty argument does not exist
      {{"-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-log"}, {{"database host", ""}, {"tablet", "off"}}},
      {{"-dbhost", "a=b"}, {{"database host", "a=b"}}},
  };
  // -TS turns terminal server on and web and minimizing off, but keeps the background window. -pda
  // hides both the menu and the background window, and a value option with no argument after it
  // leaves its setting empty.
  for (const Case& c : cases) {
    std::string line;
    // Brackets around each argument make an empty argument visible in the failure trace.
    for (const std::string& a : c.arguments) line += "[" + a + "]";
    SCOPED_TRACE(line);
    TPelSettings store(MakeEnvironment(c.arguments));
    ExpectSettings(store, c.expected);
  }
}

TEST_F(SettingsSourcesTest, IniKeysAndTheirSettings) {
  // Sections and keys match in any letter case, blanks around the = are trimmed, and \r\n endings
  // and ; comment lines are accepted. The key PE   TRACE, with its three inner blanks, sets trace;
  // -p names the file.
  const std::string ini = WriteFile("profile.ini",
                                    "; settings of the suite\r\n"
                                    "[GENERAL]\r\n"
                                    "DBHOST = srv01\r\n"
                                    "dbport=3050\r\n"
                                    "dbprotocol=firebird\r\n"
                                    "dbname=/srv/pelumar.fdb\r\n"
                                    "dbuser=ANA\r\n"
                                    "dbpassword=secreta\r\n"
                                    "PE   TRACE=/tmp/pe.log\r\n"
                                    "country=34\r\n"
                                    "minimize=off\r\n"
                                    "mapi=\r\n"
                                    "[Path]\r\n"
                                    "data=/d/data/\r\n"
                                    "icon=/d/icons/\r\n"
                                    "module=/d/modules/\r\n"
                                    "cache=/d/cache/\r\n"
                                    "updates=/d/updates/\r\n"
                                    "prefetch=/d/prefetch/\r\n"
                                    "help=/d/help/\r\n"
                                    "[updates]\r\n"
                                    "Automatic Updates=off\r\n");
  TPelSettings store(MakeEnvironment({"-p", ini}));
  ExpectSettings(store, {
                            {"database host", "srv01"},
                            {"database port", "3050"},
                            {"database protocol", "firebird"},
                            {"database name", "/srv/pelumar.fdb"},
                            {"database user", "ANA"},
                            {"database password", "secreta"},
                            {"trace", "/tmp/pe.log"},
                            {"country", "34"},
                            {"allow minimize", "off"},
                            {"mapi", ""},  // present but empty: cleared
                            {"data path", "/d/data/"},
                            {"icon path", "/d/icons/"},
                            {"module path", "/d/modules/"},
                            {"cache path", "/d/cache/"},
                            {"updates path", "/d/updates/"},
                            {"prefetch path", "/d/prefetch/"},
                            {"help path", "/d/help/"},
                            {"automatic updates", "off"},
                            {"exe path", InstFolder()},  // no [path] base: the previous base path
                            {"base path", InstFolder()},
                        });
}

TEST_F(SettingsSourcesTest, TraceKeyNeedsItsThreeBlanks) {
  // Neither one blank nor none matches the trace key, so trace keeps its empty default.
  const std::string ini = WriteFile("one-blank.ini", "[general]\npe trace=/tmp/x\npetrace=/tmp/y\n");
  TPelSettings store(MakeEnvironment({"-p", ini}));
  EXPECT_EQ(store.GetProperty("trace"), "");
}

TEST_F(SettingsSourcesTest, IniBaseFolder) {
  struct Case {
    std::string ini;
    std::string exe_path;
    std::string base_path;
    std::string data_path;
  };
  // A [path] base sets exe path verbatim and base path with its bin level dropped. The data path
  // stays derived from the earlier base unless [path] data is given. A file without base makes exe
  // path the earlier base path, and an empty base empties both.
  const Case cases[] = {
      {"[path]\nbase=/srv/pelumar/bin/\n", "/srv/pelumar/bin/", "/srv/pelumar/", InstFolder() + "data/"},
      {"[path]\nbase=/srv/pelumar/BIN/\ndata=/srv/d/\n", "/srv/pelumar/BIN/", "/srv/pelumar/", "/srv/d/"},
      {"[general]\ndbhost=x\n", InstFolder(), InstFolder(), InstFolder() + "data/"},
      {"[path]\nbase=\n", "", "", InstFolder() + "data/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    const std::string ini = WriteFile("base.ini", c.ini);
    // -profile loads the file the same way -p does.
    TPelSettings store(MakeEnvironment({"-profile", ini}));
    EXPECT_EQ(store.GetProperty("exe path"), c.exe_path);
    EXPECT_EQ(store.GetProperty("base path"), c.base_path);
    EXPECT_EQ(store.GetProperty("data path"), c.data_path);
  }
}

TEST_F(SettingsSourcesTest, MissingProfileKeepsEverythingButTheExePath) {
  // A missing profile still replaces exe path with the base path, and options after it, here
  // -tablet, still apply.
  TPelSettings store(MakeEnvironment({"-profile", (root_ / "missing.ini").string(), "-tablet"}));
  EXPECT_EQ(store.GetProperty("exe path"), InstFolder());
  EXPECT_EQ(store.GetProperty("base path"), InstFolder());
  EXPECT_EQ(store.GetProperty("database name"), "pelumar");
  EXPECT_EQ(store.GetProperty("tablet"), "on");
}

TEST_F(SettingsSourcesTest, UnreadableProfileReadsAsEmpty) {
  const std::string folder = (root_ / "a-folder.ini").string();
  fs::create_directories(folder);
  // A folder given as the profile reads like an empty file: defaults stay, and exe path still
  // becomes the base path.
  TPelSettings store(MakeEnvironment({"-p", folder}));
  EXPECT_EQ(store.GetProperty("database name"), "pelumar");
  EXPECT_EQ(store.GetProperty("exe path"), InstFolder());
}

TEST_F(SettingsSourcesTest, ConfigurationFileIsReadOnlyWhenItIsAFile) {
  {
    TPelSettings store(MakeEnvironment());
    EXPECT_EQ(store.GetProperty("exe path"), BinFolder());
  }
  // The configuration file beside the executable is read only when it is a regular file. A folder
  // of that name leaves exe path at the executable's folder, unlike a folder given with -p.
  fs::create_directories(root_ / "inst" / "bin" / "pelumar.ini");
  TPelSettings store(MakeEnvironment());
  EXPECT_EQ(store.GetProperty("exe path"), BinFolder());
}

TEST_F(SettingsSourcesTest, SourcesApplyInOrder) {
  WriteFile("inst/bin/pelumar.ini", "[general]\ndbhost=from-config\ndbname=config-db\ncountry=1\n");
  const std::string profile = WriteFile("f.ini", "[general]\ndbhost=B\ncountry=2\n");
  const std::string second = WriteFile("g.ini", "[general]\ncountry=3\n");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<Expected> expected;
  };
  // The configuration file beside the executable applies first, then the arguments in order, each
  // profile at its own place. So -dbhost A, a profile setting B, then -dbhost C leaves C. Keys
  // missing from a profile keep the configuration file's values, and -P works like -p.
  const Case cases[] = {
      {{}, {{"database host", "from-config"}, {"database name", "config-db"}, {"country", "1"}}},
      {{"-dbhost", "A", "-p", profile, "-dbhost", "C"},
       {{"database host", "C"}, {"database name", "config-db"}, {"country", "2"}}},
      {{"-dbhost", "A", "-p", profile}, {{"database host", "B"}, {"country", "2"}}},
      {{"-p", profile, "-P", second}, {{"database host", "B"}, {"country", "3"}}},
      {{"-p", second, "-p", profile}, {{"country", "2"}}},
      {{"-dbhost", "A"}, {{"database host", "A"}, {"database name", "config-db"}}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += "[" + a + "]";
    SCOPED_TRACE(line);
    TPelSettings store(MakeEnvironment(c.arguments));
    ExpectSettings(store, c.expected);
  }
}

TEST_F(SettingsSourcesTest, DerivedAdjustments) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int os_major;
    std::function<int()> printer;
    std::vector<Expected> expected;
  };
  // With an autologin user, trace gets .<user>.txt appended, so /tmp/t for user u becomes
  // /tmp/t.u.txt; a user without trace leaves trace empty. Kernel major version 6 turns form
  // borders off even after -enableborders, while on 5 the last option wins. Printer index 0 reads
  // as 0, and -1 or a throwing query leaves it empty instead of stopping creation.
  const Case cases[] = {
      {"trace and user", {"-trace", "/tmp/t", "-autologinuser", "ana"}, 5, [] { return 0; },
       {{"trace", "/tmp/t.ana.txt"}, {"default printer", "0"}}},
      {"trace only", {"-trace", "/tmp/t"}, 5, [] { return 0; }, {{"trace", "/tmp/t"}}},
      {"user only", {"-autologinuser", "ana"}, 5, [] { return 0; }, {{"trace", ""}}},
      {"kernel 6", {"-enableborders"}, 6, [] { return 1; }, {{"form borders", "off"}}},
      {"kernel 5", {"-disableborders", "-enableborders"}, 5, [] { return 1; }, {{"form borders", "on"}}},
      {"no printer", {}, 5, [] { return -1; }, {{"default printer", ""}}},
      {"printing system down", {}, 5, []() -> int { throw std::runtime_error("cupsd not answering"); },
       {{"default printer", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    settings::Environment environment = MakeEnvironment(c.arguments);
    const int os_major = c.os_major;
    // The version is captured by value, so the lambda carries its own copy into the store's
    // environment.
    environment.os_major_version = [os_major] { return os_major; };
    environment.current_printer_index = c.printer;
    TPelSettings store(environment);
    ExpectSettings(store, c.expected);
  }
}

TEST_F(SettingsSourcesTest, PlainSettingsInMemory) {
  TPelSettings store(MakeEnvironment());
  // Plain names match in any letter case, and setting an empty value reads back empty.
  store.SetProperty("Logged User", "ANA");
  EXPECT_EQ(store.GetProperty("LOGGED USER"), "ANA");
  EXPECT_EQ(store.GetProperty("logged user"), "ANA");
  store.SetProperty("logged user", "");
  EXPECT_EQ(store.GetProperty("Logged User"), "");

  // SetPropertyDirect names fold non-ASCII letters too, so Ñ and ñ, ó and Ó match.
  store.SetPropertyDirect("Región Ñ", "x");
  EXPECT_EQ(store.GetProperty("región ñ"), "x");

  // A name containing = is kept whole, not split into key and value, so a alone reads empty.
  store.SetProperty("a=b", "c");
  EXPECT_EQ(store.GetProperty("a=b"), "c");
  EXPECT_EQ(store.GetProperty("a"), "");
}

// The same pairs match as names in the report engine (layout tests).
TEST_F(SettingsSourcesTest, PlainSettingNamesMatchBeyondAscii) {
  TPelSettings store(MakeEnvironment());
  // Case folding covers Cyrillic and accented Latin letters, but letters are not reduced to a base
  // form: ano does not match año.
  const std::pair<const char*, const char*> pairs[] = {
      {"СЧЁТ", "счёт"}, {"AÑO", "año"}, {"CÓDIGO", "código"}, {"Ñandú", "ÑANDÚ"}};
  for (const auto& [set, get] : pairs) {
    SCOPED_TRACE(set);
    store.SetPropertyDirect(set, "v");
    EXPECT_EQ(store.GetProperty(get), "v");
  }
  EXPECT_EQ(store.GetProperty("ano"), "");
}

TEST_F(SettingsSourcesTest, DatabaseBackedNamesWithoutDatabaseReadEmpty) {
  TPelSettings store(MakeEnvironment());
  // Names with the us prefix belong to the database. Without a master connection, neither
  // SetProperty nor SetPropertyDirect keeps them, and reads return empty.
  store.SetProperty("us Color", "rojo");
  EXPECT_EQ(store.GetProperty("us Color"), "");
  store.SetPropertyDirect("us Color", "azul");
  EXPECT_EQ(store.GetProperty("us Color"), "");
}

TEST_F(SettingsSourcesTest, Permissions) {
  TPelSettings store(MakeEnvironment());
  // Before any permission list is set, every index is refused.
  EXPECT_FALSE(store.GetPermission(1));
  EXPECT_FALSE(store.GetPermission(0));
  store.SetProperty("logged user permissions", "[1][5][12]");
  struct Case {
    int index;
    bool granted;
  };
  // The list holds bracketed numbers, and an index is granted only when its whole number appears.
  // 15 shares its first digit with [1] and 2 is a digit of [12], yet both are refused, as are 0
  // and -1.
  const Case cases[] = {{1, true}, {5, true}, {12, true}, {15, false}, {2, false}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(store.GetPermission(c.index), c.granted);
  }
}

TEST_F(SettingsSourcesTest, UpdateIniRewritesOnlyItsThreeKeys) {
  // The original file mixes key cases, a comment, a blank line, a second section and the
  // three-blank trace key, all of which must survive the rewrite.
  const std::string original =
      "; Pelumar\n"
      "[General]\n"
      "DBHost=old\n"
      "dbname=keep.fdb\n"
      "pe   trace=/tmp/t\n"
      "\n"
      "; folders\n"
      "[path]\n"
      "base=/srv/pelumar/\n";
  const std::string file = WriteFile("inst/bin/pelumar.ini", original);
  TPelSettings store(MakeEnvironment({"-dbhost", "new-host", "-dbprotocol", "firebird"}));
  // UpdateINI writes dbhost, dbport and dbprotocol into the configuration file beside the
  // executable. dbport gets the default 3055 although the file had none.
  store.UpdateINI();

  const std::optional<platform::IniFile> written = platform::IniFile::Load(file);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->ReadString("general", "dbhost", "?"), "new-host");
  EXPECT_EQ(written->ReadString("general", "dbport", "?"), "3055");
  EXPECT_EQ(written->ReadString("general", "dbprotocol", "?"), "firebird");
  EXPECT_EQ(written->ReadString("general", "dbname", "?"), "keep.fdb");
  EXPECT_EQ(written->ReadString("general", "pe   trace", "?"), "/tmp/t");
  EXPECT_EQ(written->ReadString("path", "base", "?"), "/srv/pelumar/");
  // The password is not written to the file.
  EXPECT_EQ(written->ReadString("general", "dbpassword", "?"), "?");

  const std::string text = ReadFile(file);
  for (const char* line : {"; Pelumar\n", "[General]\n", "dbname=keep.fdb\n", "; folders\n", "[path]\n",
                           "base=/srv/pelumar/\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(line), std::string::npos);
  }
  // The old host value is gone, and the default password text appears nowhere in the file.
  EXPECT_EQ(text.find("=old"), std::string::npos);
  EXPECT_EQ(text.find("q7vxk2"), std::string::npos);
}

TEST_F(SettingsSourcesTest, UpdateIniCreatesAMissingFile) {
  TPelSettings store(MakeEnvironment({"-dbhost", "h"}));
  // A missing configuration file is created with the three keys, and lookups in it ignore letter
  // case.
  store.UpdateINI();
  const std::optional<platform::IniFile> written = platform::IniFile::Load(BinFolder() + "pelumar.ini");
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->ReadString("GENERAL", "DBHOST", "?"), "h");
  EXPECT_EQ(written->ReadString("general", "dbprotocol", "?"), "firebird-3.0");
}

TEST_F(SettingsSourcesTest, UpdateIniIntoAFolderThatDoesNotExistThrows) {
  TPelSettings store(MakeEnvironment());
  // Points the configuration file into a folder that does not exist, so UpdateINI throws
  // std::runtime_error.
  store.SetPropertyDirect("configuration file", (root_ / "no-such-folder" / "pelumar.ini").string());
  EXPECT_THROW(store.UpdateINI(), std::runtime_error);
}

}  // namespace
