#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/name_value_list.h"

namespace platform {

// The program's command-line grammar. Argument 0 is always the executable's
// full path; options and the log switch are read from argument 1 on.

// Cuts a whole command line (the Windows form: one string) into arguments.
// Characters 1 to 32 separate arguments; a double quote opens a stretch that
// runs to the next double quote (or the end) and may hold separators; the
// quotes are dropped and join the text around them into one argument. Where
// an argument would begin a pair of double quotes is skipped, so no argument
// is ever empty. A NUL character ends the line. The first element is the
// program token as written, which callers replace with the executable path.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// The arguments as the operating system passes them: `executable_path`,
// then every non-empty argv element from 1 on (an empty one cannot be
// written on the original command line and is skipped). An element that is
// not valid UTF-8 is read as Windows-1252.
std::vector<std::string> ArgumentsFromArgv(int argc, const char* const* argv,
                                           const std::string& executable_path);

// True when some argument from 1 on equals "-log" with A to Z lowered.
bool HasLogSwitch(const std::vector<std::string>& arguments);

// Examines every argument from 1 on, values included: one that starts with
// "-" and is not the log switch is an option whose name is the argument with
// A to Z lowered and every "-" removed, and whose value is the next argument
// with characters 0 to 32 trimmed from both ends ("" after the last one).
// Each pair is set in `parameters` by its rules (an empty value removes).
void ReadOptions(const std::vector<std::string>& arguments, NameValueList& parameters);

// True when an option of this name holds a password: its name contains
// "password", letter case of A to Z ignored. Its value is a secret.
bool IsPasswordOption(std::string_view name);

// The names of the options that ReadOptions makes from the argument right
// after a password option: a password that starts with "-" is read again as
// an option, whose name is then the secret itself.
std::vector<std::string> OptionsMadeFromPasswords(const std::vector<std::string>& arguments);

}  // namespace platform
