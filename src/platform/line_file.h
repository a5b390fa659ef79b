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

}  // namespace platform
