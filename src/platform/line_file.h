#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// An input/output error of a file operation; the message names the file.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the file, or empties it when it exists. Throws IoError.
void CreateOrTruncateFile(const std::string& path);

// Opens the file for appending (creating it when missing), writes `bytes`
// and closes it again, so the file is complete on disk after every call.
// Throws IoError when opening, writing or closing fails.
void AppendToFile(const std::string& path, std::string_view bytes);

// Creates the file with `bytes` only when nothing of that name exists yet
// (checked and created in one step, so a file that appears meanwhile is not
// overwritten either), and syncs it to disk. Returns false, touching
// nothing, when something of that name exists. Throws IoError when it
// cannot be created, written, synced or closed; a file it created is then
// removed.
bool CreateNewFile(const std::string& path, std::string_view bytes);

}  // namespace platform
