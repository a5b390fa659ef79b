#pragma once

// A file an exporter writes: created under a short temporary name
// (".pelprint-" and six characters) in the folder of its final name, and
// renamed over it only once complete and on disk, so that a failed export
// never leaves a truncated file, an existing one stays as it was until then,
// and a final name as long as the folder allows (255 bytes) can be written.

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
  // Flushes the bytes to disk (fsync) and closes the temporary file, which
  // stays under its temporary name until Commit(). No more writes. Throws
  // ExportError.
  void Close();
  // Closes the file as Close() does when still open, renames it into place,
  // replacing an existing file, and syncs the folder so the new name is on
  // disk too. Throws ExportError; when only the folder's sync failed, the
  // renamed file is removed again (the file it replaced is then gone too).
  void Commit();

  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void Fail(int error_number) const;

  std::string path_;
  std::string folder_;  // of path_, "." when it names none
  std::string temporary_;
  FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace report
