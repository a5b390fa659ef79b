/*
 * Joins the output folder and a run's file name after walking the name's components, refusing
 * absolute names and names whose ".." steps climb out.
 */
#include "datamodule/output_file_name.h"

#include <filesystem>

namespace datamodule {

std::string OutputFilePath(const std::string& out_dir, const std::string& file_name,
                           const std::string& default_name) {
  if (file_name.empty()) return out_dir + default_name;
  const std::filesystem::path name(file_name);
  int depth = 0;
  bool leaves = name.is_absolute();
  for (const std::filesystem::path& part : name.relative_path()) {
    if (part == "..") {
      // depth counts folders entered. For "sub/../../x" it goes 1, 0, -1, and dropping below zero
      // marks the name as leaving.
      if (--depth < 0) leaves = true;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  if (leaves) {
    throw OutputFileNameError("El nombre de archivo \"" + file_name + "\" queda fuera de la carpeta de salida");
  }
  return out_dir + file_name;
}

}  // namespace datamodule
