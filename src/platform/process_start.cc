/*
 * Puts /dev/null on closed standard descriptors and sets LC_CTYPE to C.UTF-8, both before the
 * process opens anything else.
 */
#include "platform/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

namespace platform {

void OpenClosedStandardDescriptors() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD fails with EBADF only on a closed descriptor; every other case leaves fd as it is.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number: this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool UseUtf8CharacterTypes() noexcept { return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr; }

}  // namespace platform
