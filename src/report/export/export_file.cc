#include "report/export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/run_stop.h"
#include "report/export/exporter.h"

namespace report {
namespace {

// 0 or the errno of the failure.
int SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return result;
}

}  // namespace

ExportFile::ExportFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw ExportError("No se puede escribir el archivo: falta el nombre");
  const size_t slash = path_.find_last_of('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  // The final name's length does not matter: the temporary one is short.
  temporary_ = folder_ + "/.pelprint-XXXXXX";
  // A run that is stopped removes the temporary file; it exists only once
  // the stop knows of it.
  int fd = -1;
  platform::run_stop::Publish([&] {
    fd = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd >= 0) platform::run_stop::TrackFile(temporary_);
  });
  if (fd < 0) Fail(errno);
  // mkstemp creates the file for its owner only; the export gets the usual
  // permissions of a new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error_number = errno;
    close(fd);
    unlink(temporary_.c_str());
    platform::run_stop::UntrackFile(temporary_);
    Fail(error_number);
  }
}

ExportFile::~ExportFile() {
  if (stream_ != nullptr) fclose(stream_);
  if (!committed_) {
    unlink(temporary_.c_str());
    platform::run_stop::UntrackFile(temporary_);
  }
}

void ExportFile::Write(const void* data, size_t size) {
  if (size != 0 && fwrite(data, 1, size, stream_) != size) Fail(errno);
}

void ExportFile::Close() {
  if (stream_ == nullptr) return;
  FILE* stream = stream_;
  stream_ = nullptr;
  if (fflush(stream) != 0 || fsync(fileno(stream)) != 0) {
    const int error_number = errno;
    fclose(stream);
    Fail(error_number);
  }
  if (fclose(stream) != 0) Fail(errno);
}

void ExportFile::Commit() {
  Close();
  // The finished file stays known to a stop, which leaves no document of a
  // run that wrote no result.
  int rename_error = 0;
  platform::run_stop::Publish([&] {
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
      rename_error = errno;
      return;
    }
    platform::run_stop::UntrackFile(temporary_);
    platform::run_stop::TrackFile(path_);
  });
  if (rename_error != 0) Fail(rename_error);
  if (const int error_number = SyncFolder(folder_); error_number != 0) {
    unlink(path_.c_str());
    Fail(error_number);
  }
  committed_ = true;
}

void ExportFile::Fail(int error_number) const {
  throw ExportError("No se puede escribir el archivo \"" + path_ + "\": " + std::strerror(error_number));
}

}  // namespace report
