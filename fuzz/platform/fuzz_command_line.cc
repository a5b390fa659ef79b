// Splits arbitrary bytes as a whole command line and feeds the arguments to
// the option rules; checks the splitter's and the parameters' invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/name_value_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments = platform::SplitCommandLine(line);
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument.size() > size) std::abort();
    if (argument.find('"') != std::string::npos) std::abort();  // quotes never survive
  }
  if (arguments.empty()) return 0;
  for (std::string& argument : arguments) argument = platform::Utf8OrCp1252(argument);
  platform::NameValueList parameters;
  platform::ReadOptions(arguments, parameters);
  (void)platform::HasLogSwitch(arguments);
  for (const platform::NameValueList::Entry& entry : parameters.Entries()) {
    if (entry.value.empty() || entry.name.find('=') != std::string::npos) std::abort();
    if (parameters.IndexOfName(entry.name) < 0) std::abort();
  }
  return 0;
}
