/*
 * Writes whole files through POSIX descriptors. Each public function opens the path with its own
 * flags, then WriteAllAndClose writes until every byte is out, fsyncs when asked and closes. A
 * failing step becomes an IoError whose message names the step, the path and strerror's text.
 * CreateNewFile relies on O_EXCL to refuse a name that is taken, and unlinks the file it created
 * when writing fails.
 */
#include "platform/line_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw IoError(std::string("Error de E/S al ") + what + " " + path + ": " + std::strerror(error));
}

// With `sync`, the bytes are on disk before the file is closed.
void WriteAllAndClose(int fd, const std::string& path, std::string_view bytes, bool sync = false) {
  size_t written = 0;
  // write may take fewer bytes than asked for, so the loop advances by what each call returned.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A write interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close could change it before the message is built.
      const int error = errno;
      ::close(fd);
      Fail("escribir", path, error);
    }
    written += static_cast<size_t>(n);
  }
  if (sync && ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("sincronizar", path, error);
  }
  // close can report a delayed write error, so its failure is thrown as well.
  if (::close(fd) != 0) Fail("cerrar", path, errno);
}

}  // namespace

void CreateOrTruncateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("crear", path, errno);
  // Writing no bytes only closes the descriptor, with close still checked.
  WriteAllAndClose(fd, path, {});
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) Fail("abrir", path, errno);
  WriteAllAndClose(fd, path, bytes);
}

bool CreateNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // EEXIST is the only open failure that means the name is taken. With O_CREAT and O_EXCL, open
  // does not follow a symbolic link, so even a dangling link counts as taken.
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) Fail("crear", path, errno);
  try {
    WriteAllAndClose(fd, path, bytes, true);
  } catch (const IoError&) {
    ::unlink(path.c_str());
    throw;
  }
  return true;
}

}  // namespace platform
