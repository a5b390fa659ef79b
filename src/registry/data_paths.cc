// Folder functions of the registry unit: where the settings store keeps its
// per-user and common files.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/executable.h"
#include "registry/pel_registry.h"

namespace {

void EnsureTrailingSeparator(std::string& path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

std::string ApplicationFolder(std::string base) {
  EnsureTrailingSeparator(base);
  base += "Tervadyne/" + ApplicationTitle();
  EnsureTrailingSeparator(base);
  return base;
}

}  // namespace

std::string ApplicationTitleFor(const std::string& aExecutablePath) {
  std::string name = std::filesystem::path(aExecutablePath).filename().string();
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

std::string ApplicationTitle() {
  try {
    return ApplicationTitleFor(platform::ExecutablePath());
  } catch (const std::exception&) {
    return "";  // no /proc: the folders end in "Tervadyne/"
  }
}

std::string GetUserDataPath() {
  // An XDG variable that is not an absolute path is to be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return ApplicationFolder(xdg);
  std::string base = HomeFolder();
  EnsureTrailingSeparator(base);
  return ApplicationFolder(base + ".local/share");
}

std::string GetCommonDataPath() { return ApplicationFolder("/var/lib"); }
