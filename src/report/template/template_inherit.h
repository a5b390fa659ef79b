#pragma once

// Templates that inherit from a parent template: the child stores only its
// differences (a root <inherited ParentReport="...">). The parent is found
// by name through a ParentTemplates function and the child's differences are
// applied over it before the model is read.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace report {

// The bytes of the parent template a child names (as written: a bare file
// name or a designer's path such as "C:\Reports\Base.fr3"); nullopt when it
// cannot be found.
using ParentTemplates = std::function<std::optional<std::string>(const std::string& name)>;

// Looks for a parent in each folder in turn: a relative path as written
// ("..\Base.fr3", Windows separators allowed) from each folder first; then,
// when no path resolves, the file name (the last part of the name as
// written) in each folder, the exact name first and then ignoring case, as
// the designer's file system did; last, a file name written with leading
// dots (".Base.fr3") without them. An unreadable file counts as not found.
ParentTemplates ParentTemplatesIn(std::vector<std::filesystem::path> folders);

// A parent template found in a folder: the file it was read from and its bytes.
struct ParentFile {
  std::filesystem::path path;
  std::string bytes;
};

// The parent `name` names, looked for in `folders` as ParentTemplatesIn
// does; nullopt when none is found.
std::optional<ParentFile> FindParentIn(const std::vector<std::filesystem::path>& folders, const std::string& name);

}  // namespace report
