/*
 * Implements the command-line grammar: it splits a one-string Windows line, gathers argv, detects
 * the log switch and turns option/value pairs into parameters. ReadOptions walks every argument
 * from 1 on, values included, so a value that starts with "-" is read as an option too.
 * OptionsMadeFromPasswords repeats that walk to report exactly the options made this way from a
 * password's value. All pairs are gathered first and set in one SetValues call, in argument order.
 */
#include "platform/command_line.h"

#include "platform/codepage.h"
#include "platform/text_case.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c != '\0' && static_cast<unsigned char>(c) <= 32; }

// Trims characters 0 to 32 only, so a UTF-8 no-break space (C2 A0) is kept because its bytes lie
// above 32.
std::string TrimControls(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  // Everything from the first NUL on is not part of the line.
  const std::string_view line = command_line.substr(0, command_line.find('\0'));
  std::vector<std::string> arguments;
  size_t pos = 0;
  while (true) {
    // Repeats so that any run of quote pairs at an argument's start is dropped: "\"\"\"\"" before
    // x leaves only x.
    while (true) {
      while (pos < line.size() && IsSeparator(line[pos])) ++pos;
      if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"') {
        pos += 2;
      } else {
        break;
      }
    }
    std::string argument;
    while (pos < line.size() && !IsSeparator(line[pos])) {
      // The opening quote is dropped and the closing one consumed if present; an unclosed stretch
      // runs to the end of the line.
      if (line[pos] == '"') {
        ++pos;
        while (pos < line.size() && line[pos] != '"') argument.push_back(line[pos++]);
        if (pos < line.size()) ++pos;
      } else {
        argument.push_back(line[pos++]);
      }
    }
    // An empty argument only comes from the end of the line (or a lone
    // quote there): the list ends.
    if (argument.empty()) break;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::string> ArgumentsFromArgv(int argc, const char* const* argv,
                                           const std::string& executable_path) {
  // The caller's path replaces argv[0], so argument 0 is always the executable's full path.
  std::vector<std::string> arguments{executable_path};
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument.empty()) continue;
    arguments.push_back(Utf8OrCp1252(argument));
  }
  return arguments;
}

bool HasLogSwitch(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    // Only the exact text "-log" counts after lowering, so "--log" is an ordinary option named
    // "log".
    if (AsciiLower(arguments[i]) == "-log") return true;
  }
  return false;
}

namespace {

// The option name an argument makes: A to Z lowered, every "-" removed.
std::string OptionName(const std::string& argument) {
  std::string name;
  for (char c : AsciiLower(argument)) {
    if (c != '-') name.push_back(c);
  }
  return name;
}

bool IsOption(const std::string& argument) {
  // Excludes the log switch by the same exact lowered comparison as HasLogSwitch, so the two never
  // disagree about an argument.
  return !argument.empty() && argument[0] == '-' && AsciiLower(argument) != "-log";
}

}  // namespace

void ReadOptions(const std::vector<std::string>& arguments, NameValueList& parameters) {
  std::vector<std::pair<std::string, std::string>> options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (!IsOption(arguments[i])) continue;
    // The next argument is taken as the value even if it is itself an option: "-a -b 5" gives a=-b
    // and then b=5; the last argument's value is "".
    options.emplace_back(OptionName(arguments[i]), i + 1 < arguments.size() ? TrimControls(arguments[i + 1]) : "");
  }
  parameters.SetValues(options);
}

bool IsPasswordOption(std::string_view name) { return AsciiLower(name).find("password") != std::string::npos; }

std::vector<std::string> OptionsMadeFromPasswords(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (size_t i = 1; i + 1 < arguments.size(); ++i) {
    // Applies the same IsOption test as ReadOptions, so a name is listed here exactly when
    // ReadOptions builds an option from a password's value.
    if (IsOption(arguments[i]) && IsPasswordOption(OptionName(arguments[i])) && IsOption(arguments[i + 1])) {
      names.push_back(OptionName(arguments[i + 1]));
    }
  }
  return names;
}

}  // namespace platform
