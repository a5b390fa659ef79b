// The sources of the in-memory settings: built-in defaults, the settings INI
// file, the command line and the adjustments made at the end of creation.

#include <exception>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/connection_passwords.h"
#include "platform/executable.h"
#include "platform/ini_file.h"
#include "platform/text_case.h"
#include "settings/pel_settings.h"


namespace {

// Every "/bin/" (letter case ignored) becomes "/": the base folder of an
// installation whose executable sits in its "bin" folder.
std::string WithoutBinFolder(std::string_view path) {
  const std::string lowered = platform::AsciiLower(path);
  std::string result;
  size_t from = 0;
  for (size_t at = lowered.find("/bin/"); at != std::string::npos; at = lowered.find("/bin/", from)) {
    result.append(path.substr(from, at - from));
    result.push_back('/');
    from = at + 5;
  }
  result.append(path.substr(from));
  return result;
}

struct IniKey {
  const char* section;
  const char* key;
  const char* setting;
};

// Keys of the settings INI file in reading order. The base folder ("path",
// "base") is read in its own step between the connection and the folders.
constexpr IniKey kConnectionKeys[] = {
    {"general", "dbhost", "database host"},     {"general", "dbport", "database port"},
    {"general", "dbprotocol", "database protocol"}, {"general", "dbname", "database name"},
    {"general", "dbuser", "database user"},     {"general", "dbpassword", "database password"},
};
constexpr IniKey kOtherKeys[] = {
    {"path", "data", "data path"},
    {"path", "icon", "icon path"},
    {"path", "module", "module path"},
    {"path", "cache", "cache path"},
    {"path", "updates", "updates path"},
    {"path", "prefetch", "prefetch path"},
    {"path", "help", "help path"},
    {"updates", "automatic updates", "automatic updates"},
    {"general", "pe   trace", "trace"},  // three blanks: the key as the suite writes it
    {"general", "country", "country"},
    {"general", "minimize", "allow minimize"},
    {"general", "mapi", "mapi"},
};

struct Assignment {
  const char* setting;
  const char* value;  // nullptr: the parameter that follows the option
};

struct CommandLineOption {
  const char* option;
  std::vector<Assignment> assignments;
};

// Options whose value is the next parameter; recognised in any letter case.
const CommandLineOption kValueOptions[] = {
    {"-dbhost", {{"database host", nullptr}}},
    {"-dbprotocol", {{"database protocol", nullptr}}},
    {"-dbname", {{"database name", nullptr}}},
    {"-dbuser", {{"database user", nullptr}}},
    {"-dbpassword", {{"database password", nullptr}}},
    {"-autologinuser", {{"autologin user", nullptr}}},
    {"-autologinpassword", {{"autologin password", nullptr}}},
    {"-autoexecute", {{"autoexecute", nullptr}, {"background window", "off"}, {"web", "off"}}},
};

const CommandLineOption kTerminalServer = {
    "-ts",
    {{"terminal server", "on"}, {"background window", "on"}, {"web", "off"}, {"allow minimize", "off"}}};

const CommandLineOption kLateValueOptions[] = {
    {"-trace", {{"trace", nullptr}}},
    {"-country", {{"country", nullptr}}},
};

// Switches; recognised only when written exactly so.
const CommandLineOption kSwitches[] = {
    {"-enableautomaticupdates", {{"automatic updates", "on"}}},
    {"-disableautomaticupdates", {{"automatic updates", "off"}}},
    {"-dma", {{"database module access", "on"}}},
    {"-disabledma", {{"database module access", "off"}}},
    {"-tablet", {{"tablet", "on"}}},
    {"-mapi", {{"mapi", "on"}}},
    {"-nomapi", {{"mapi", "off"}}},
    {"-synchronize", {{"synchronize reflective", "on"}}},
    {"-printerborders", {{"printerborders", "on"}}},
    {"-nominimize", {{"allow minimize", "off"}}},
    {"-pelmail", {{"pelmail", "on"}}},
    {"-pelumarmail", {{"pelmail", "on"}}},
    {"-noweb", {{"web", "off"}}},
    {"-pda", {{"pda", "on"}, {"form borders", "off"}, {"background window", "off"}, {"show menu", "off"}}},
    {"-disableborders", {{"form borders", "off"}}},
    {"-enableborders", {{"form borders", "on"}}},
    {"-disablebackground", {{"background window", "off"}}},
    {"-enablebackground", {{"background window", "on"}}},
    // "-autoexecute" acts twice: here on its own parameter, and above on the
    // parameter after it.
    {"-autoexecute", {{"show menu", "off"}}},
    {"-disablemenu", {{"show menu", "off"}}},
    {"-enablemenu", {{"show menu", "on"}}},
    {"-checkmail", {{"check mail", "on"}}},
    {"-wait", {{"initial wait", "on"}}},
};

}  // namespace

void TPelSettings::StoreDefaults() {
  const std::string executable_folder = platform::ExtractFilePath(fEnvironment.executable_path);
  const auto store = [this](const char* name, const std::string& value) { SetPropertyDirect(name, value); };
  const auto stored = [this](const char* name) { return fProperties.Get(name); };

  store("database host", "");
  store("database protocol", "firebird-3.0");
  store("database port", "3055");
  store("database name", "pelumar");
  store("database user", "TERVADYNE");
  // The suite's built-in database password, shared with the connection's
  // password rule. It is a setting like the others so that an INI file or
  // the command line can replace it; never log it.
  store("database password", platform::DefaultUserPassword());
  store("exe path", executable_folder);
  store("base path", WithoutBinFolder(stored("exe path")));
  store("data path", stored("base path") + "data/");
  store("icon path", stored("base path") + "icons/");
  store("module path", stored("base path") + "modules/");
  store("user path", fEnvironment.user_data_path);
  store("updates path", stored("user path") + "updates/");
  store("cache path", stored("user path") + "cache/");
  store("prefetch path", stored("user path") + "prefetch/");
  store("help path", stored("user path") + "help/");
  store("common path", fEnvironment.common_data_path);
  store("configuration file user", stored("user path") + "pelumar.ini");
  store("show debug messages", "on");
  store("show warning messages", "on");
  store("tablet", "off");
  store("pda", "off");
  store("form borders", "on");
  store("background window", "on");
  store("show menu", "on");
  store("configuration file", executable_folder + "pelumar.ini");
  store("automatic updates", "on");
  store("database module access", "on");
  store("check mail", "off");
  store("mapi", "off");
  store("pelmail", "off");
  store("printerborders", "off");
  store("web", "on");
  store("trace", "");
  store("country", "11");
  store("allow minimize", "on");
}

void TPelSettings::LoadFromINI(const std::string& aFileName) {
  // A file that is missing or cannot be read yields every default, so only
  // the base folder rule below changes anything.
  const platform::IniFile ini = platform::IniFile::Load(aFileName).value_or(platform::IniFile::Empty());
  const auto read = [&](const IniKey& key) {
    SetProperty(key.setting, ini.ReadString(key.section, key.key, GetProperty(key.setting)));
  };
  for (const IniKey& key : kConnectionKeys) read(key);
  // A missing base folder makes "exe path" the current "base path"; the
  // folders derived from the base at creation are not derived again.
  SetProperty("exe path", ini.ReadString("path", "base", GetProperty("base path")));
  SetProperty("base path", WithoutBinFolder(GetProperty("exe path")));
  for (const IniKey& key : kOtherKeys) read(key);
}

void TPelSettings::UpdateINI() {
  const std::string file_name = GetProperty("configuration file");
  platform::IniFile ini = platform::IniFile::Load(file_name).value_or(platform::IniFile::Empty());
  ini.Write("general", "dbhost", GetProperty("database host"));
  ini.Write("general", "dbport", GetProperty("database port"));
  ini.Write("general", "dbprotocol", GetProperty("database protocol"));
  ini.Save(file_name);
}

void TPelSettings::ReadCommandLine() {
  const auto apply = [this](const CommandLineOption& option, const std::string& parameter) {
    for (const Assignment& assignment : option.assignments) {
      SetPropertyDirect(assignment.setting, assignment.value != nullptr ? assignment.value : parameter);
    }
  };
  // Every parameter is tried both as the value of the one before it and as
  // an option of its own.
  std::string previous;
  for (const std::string& parameter : fEnvironment.arguments) {
    if (parameter.empty()) continue;
    if (previous == "-profile" || previous == "-p") LoadFromINI(parameter);
    for (const CommandLineOption& option : kValueOptions) {
      if (previous == option.option) apply(option, parameter);
    }
    if (platform::AsciiLower(parameter) == kTerminalServer.option) apply(kTerminalServer, parameter);
    for (const CommandLineOption& option : kLateValueOptions) {
      if (previous == option.option) apply(option, parameter);
    }
    for (const CommandLineOption& option : kSwitches) {
      if (parameter == option.option) apply(option, parameter);
    }
    previous = platform::AsciiLower(parameter);
  }
}

void TPelSettings::ApplyDerivedSettings() {
  const std::string trace = GetProperty("trace");
  const std::string autologin_user = GetProperty("autologin user");
  if (!trace.empty() && !autologin_user.empty()) {
    SetPropertyDirect("trace", trace + "." + autologin_user + ".txt");
  }
  if (fEnvironment.os_major_version && fEnvironment.os_major_version() == 6) {
    SetPropertyDirect("form borders", "off");
  }
  // Without a current printer (none installed, or the printing system not
  // answering) "default printer" stays unset and creation goes on.
  if (fEnvironment.current_printer_index) {
    try {
      const int index = fEnvironment.current_printer_index();
      if (index >= 0) SetPropertyDirect("default printer", std::to_string(index));
    } catch (const std::exception&) {
    }
  }
}
