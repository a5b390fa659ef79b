#include "report/export/export_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "report/export/exporter.h"

namespace report {

ExportFile::ExportFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw ExportError("No se puede escribir el archivo: falta el nombre");
  temporary_ = path_ + ".XXXXXX";
  const int fd = mkstemp(temporary_.data());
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
    Fail(error_number);
  }
}

ExportFile::~ExportFile() {
  if (stream_ != nullptr) fclose(stream_);
  if (!committed_) unlink(temporary_.c_str());
}

void ExportFile::Write(const void* data, size_t size) {
  if (size != 0 && fwrite(data, 1, size, stream_) != size) Fail(errno);
}

void ExportFile::Commit() {
  FILE* stream = stream_;
  stream_ = nullptr;
  if (fflush(stream) != 0) {
    const int error_number = errno;
    fclose(stream);
    Fail(error_number);
  }
  if (fclose(stream) != 0) Fail(errno);
  if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail(errno);
  committed_ = true;
}

void ExportFile::Fail(int error_number) const {
  throw ExportError("No se puede escribir el archivo \"" + path_ + "\": " + std::strerror(error_number));
}

}  // namespace report
