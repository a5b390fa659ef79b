#include "db/embedded_engine.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "db/firebird_api.h"

namespace db {
namespace {

namespace fs = std::filesystem;

// The client's own root: <libdir>/firebird/3.0 beside libfbclient (Debian's
// layout), recognised by its intl module.
fs::path ClientRoot() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Firebird::fb_get_master_interface), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code ec;
  const fs::path library = fs::canonical(info.dli_fname, ec);
  if (ec) return {};
  const fs::path root = library.parent_path() / "firebird" / "3.0";
  return fs::exists(root / "intl" / "libfbintl.so", ec) ? root : fs::path{};
}

// The private firebird.conf: the system one, with the embedded engine in
// SuperClassic mode. The first setting of a name wins, so ours comes before
// the system file (which may set ServerMode itself).
std::string Configuration(const fs::path& client_root) {
  return "# Written by pelprint: the system configuration, with the embedded engine\n"
         "# in SuperClassic mode so that several processes share a database file.\n"
         "ServerMode = SuperClassic\n"
         "include " +
         (client_root / "firebird.conf").string() + "\n";
}

// A folder we own and nobody else can write to.
bool IsPrivateFolder(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 022) == 0;
}

bool IsComplete(const fs::path& root, const fs::path& client_root) {
  std::error_code ec;
  return fs::file_size(root / "intl" / "libfbintl.so", ec) ==
             fs::file_size(client_root / "intl" / "libfbintl.so", ec) &&
         !ec && fs::exists(root / "firebird.conf", ec);
}

// Builds the private root in `staging`. The intl module is copied: the
// client refuses to load it through a symbolic link that leaves the root.
bool Build(const fs::path& staging, const fs::path& client_root) {
  std::error_code ec;
  fs::create_directory(staging, ec);
  if (ec) return false;
  fs::permissions(staging, fs::perms::owner_all, ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(client_root, ec)) {
    const fs::path name = entry.path().filename();
    if (name == "firebird.conf" || name == "intl") continue;
    fs::create_symlink(entry.path(), staging / name, ec);
    if (ec) return false;
  }
  fs::create_directory(staging / "intl", ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(client_root / "intl", ec)) {
    const fs::path name = entry.path().filename();
    if (name == "libfbintl.so") {
      fs::copy_file(entry.path(), staging / "intl" / name, ec);
    } else {
      fs::create_symlink(entry.path(), staging / "intl" / name, ec);
    }
    if (ec) return false;
  }
  std::ofstream conf(staging / "firebird.conf");
  conf << Configuration(client_root);
  return static_cast<bool>(conf.flush());
}

std::string SetUp() {
  if (const char* preset = std::getenv("FIREBIRD"); preset != nullptr && *preset != '\0') {
    return {};
  }
  const fs::path client_root = ClientRoot();
  if (client_root.empty()) return {};
  // The name changes with the configuration, so a root written by another
  // version of this code is never taken for ours.
  const size_t version = std::hash<std::string>{}(Configuration(client_root));
  const fs::path root =
      fs::temp_directory_path() /
      ("pelprint-firebird-" + std::to_string(getuid()) + "-" + std::to_string(version % 1000000));
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    // Built under a name of its own and renamed, so that runs starting at
    // the same moment never see a half-built root.
    const fs::path staging = root.string() + ".tmp" + std::to_string(getpid());
    fs::remove_all(staging, ec);
    if (Build(staging, client_root)) fs::rename(staging, root, ec);
    fs::remove_all(staging, ec);
  }
  if (!IsPrivateFolder(root) || !IsComplete(root, client_root)) return {};
  setenv("FIREBIRD", root.c_str(), 1);
  return root.string();
}

}  // namespace

std::string PrepareSharedEmbeddedEngine() {
  static const std::string root = SetUp();
  return root;
}

}  // namespace db
