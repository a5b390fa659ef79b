/*
 * Path helpers: finding the running binary through the /proc link, and splitting a slash-separated
 * path into a folder part or a name whose extension is replaced. The two string helpers work only
 * on '/' and '.', without touching the file system.
 */
#include "platform/executable.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform {

std::string ExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // A failed read is reported with the system error text instead of returning an empty path.
  if (error) {
    throw std::runtime_error("Cannot read the executable's path from /proc/self/exe: " +
                             error.message());
  }
  return path.string();
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t slash = path.rfind('/');
  // An extension is searched for only after the last '/'. For "/tmp/x.d/pelprint" the dot comes
  // before name_start, so ".log" is appended instead of cutting at "x.".
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name_start) return path + ext;
  // Only the last dot is cut, so "a.b.c" with ".ini" gives "a.b.ini".
  return path.substr(0, dot) + ext;
}

std::string ExtractFilePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Keeping slash + 1 characters keeps the separator, so "/pelprint" gives "/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
