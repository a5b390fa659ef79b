#pragma once

// The file a print job exports to: the output folder followed by the run's
// file name.

#include <stdexcept>
#include <string>

namespace datamodule {

// A file name that would put the document outside the output folder.
class OutputFileNameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `out_dir` (empty, or ending in "/") followed by `file_name`, or by
// `default_name` when `file_name` is empty. The file name is a name inside
// the output folder, possibly in subfolders: an absolute name, or one whose
// ".." steps climb above the folder once read component by component
// ("../x.pdf", "sub/../../x.pdf"), throws OutputFileNameError naming it.
// ".." steps that stay inside ("sub/../x.pdf") are accepted as written. Only
// the text is read: links inside the folder are not followed.
std::string OutputFilePath(const std::string& out_dir, const std::string& file_name,
                           const std::string& default_name);

}  // namespace datamodule
