#pragma once

// The command line of pelprint-render.

#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/regional.h"

namespace render {

// A command line the tool cannot run: the message says what is wrong; the
// usage follows it on standard error.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the output file's extension asks for.
enum class OutputKind { kNone, kPdf, kJpeg, kPng, kDotMatrix };

struct RenderOptions {
  std::string template_file, output_file, data_file;
  std::string templates_folder;  // --templates: where parent templates are looked for
  std::optional<std::string> print_queue;
  std::optional<platform::RegionalFormats> regional;  // --locale
  std::string code_page = "WINDOWS-1252";
  int rows = 3;                             // --rows N: every dataset
  std::map<std::string, int> dataset_rows;  // --rows NAME=N, by the dataset's name
  std::optional<std::tm> now;               // --now: the fixed clock
  std::optional<int> dpi;                   // --dpi, for JPEG and PNG
  OutputKind output_kind = OutputKind::kNone;
  // --database INI: the connection of that INI file, and the run parameters
  // of pelprint that follow it (everything after the INI file).
  std::string database_ini;
  std::vector<std::string> run_parameters;
};

// Reads the arguments (without the program's name). Throws UsageError
// with the first fault: an unknown option or one without its value, a
// value out of range, an output extension other than .pdf, .jpg, .jpeg,
// .png and .prn, --dpi with an output that is no picture, --data or --rows
// with --database, no template, or neither -o nor --print.
RenderOptions ParseRenderArguments(const std::vector<std::string>& arguments);

// "es_ES, ca_ES, ..." : the locales --locale accepts.
std::string LocaleList();

// The usage text, ended by a newline.
std::string Usage();

}  // namespace render
