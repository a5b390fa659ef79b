// The program's own dlopen, in front of the C library's: the embedded
// database engine, and its character-set module after it, look for the ICU
// libraries version by version (about 470 names each, every one a search of
// the library folders and a mapping and unmapping of the loader's cache,
// which the engine's threads make a flush of every processor's address
// cache). The version installed here is found once, from the library folder
// the database client lives in; a name of any other version is sent to a
// path that does not exist, so that it fails at once with the loader's own
// error, and every other name goes on unchanged. With no ICU found nothing
// is changed. The link exports this symbol (see CMakeLists.txt).

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "db/firebird_api.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIcuLibraries[] = {"libicuuc.so.", "libicui18n.so."};

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The major version of the ICU installed beside the database client
// ("72"), or "" when there is none to be seen.
std::string InstalledIcuVersion() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Firebird::fb_get_master_interface), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code ec;
  const fs::path folder = fs::canonical(info.dli_fname, ec).parent_path();
  if (ec) return {};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string_view prefix = kIcuLibraries[0];
    if (name.rfind(prefix, 0) == 0 && AllDigits(std::string_view(name).substr(prefix.size()))) {
      return name.substr(prefix.size());
    }
  }
  return {};
}

// Whether `file` names an ICU library of a version other than `installed`.
bool OtherIcuVersion(std::string_view file, const std::string& installed) {
  if (installed.empty() || file.find('/') != std::string_view::npos) return false;
  for (std::string_view prefix : kIcuLibraries) {
    if (file.rfind(prefix, 0) == 0) return file.substr(prefix.size()) != installed;
  }
  return false;
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) {
  using Open = void* (*)(const char*, int);
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  static const std::string installed = InstalledIcuVersion();
  if (file != nullptr && OtherIcuVersion(file, installed)) file = "/proc/self/pelprint-icu-version-not-installed";
  return next(file, mode);
}
