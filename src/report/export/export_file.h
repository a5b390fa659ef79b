#pragma once

// A file an exporter writes: created under a temporary name in the folder
// of its final name and renamed over it only once complete, so that a
// failed export never leaves a truncated file and an existing one stays as
// it was until then.

#include <cstdio>
#include <string>

namespace report {

class ExportFile {
 public:
  // Throws ExportError naming `path` when the folder cannot be written.
  explicit ExportFile(std::string path);
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  // Removes the temporary file unless Commit() succeeded.
  ~ExportFile();

  // Appends bytes; throws ExportError when they cannot be written.
  void Write(const void* data, size_t size);
  // Closes the file and renames it into place, replacing an existing file.
  // Throws ExportError.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void Fail(int error_number) const;

  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace report
