#pragma once

// Test support: reads a produced PDF back as text.

#include <cstdio>
#include <string>

namespace platform::testing {

// The text of a PDF as pdftotext reads it; empty when it cannot be read.
inline std::string PdfText(const std::string& path) {
  std::string text;
  if (FILE* pipe = ::popen(("pdftotext -q '" + path + "' - 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

}  // namespace platform::testing
