#pragma once

#include <string>

namespace platform {

// Full path of the running executable: /proc/self/exe with every symbolic
// link resolved, so files that live beside the program are found whatever
// the working folder and whether it was started through a link.
// Throws std::runtime_error when the path cannot be read.
std::string ExecutablePath();

// Replaces the extension of the last path component with `ext` (which
// carries its own dot, ".log"), or appends `ext` when the component has
// none. A dot in a folder name is not an extension.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The folder part of `path` including its trailing "/" ("" when there is
// no "/").
std::string ExtractFilePath(const std::string& path);

}  // namespace platform
