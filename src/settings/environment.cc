/*
 * Builds a settings::Environment from the running process. The registry and printer readings are
 * lambdas that capture references and read at call time, so those objects must outlive every call.
 * The kernel's major version is taken from uname at each call.
 */
#include "settings/environment.h"

#include <sys/utsname.h>

#include <cctype>
#include <utility>

#include "platform/executable.h"
#include "registry/pel_registry.h"

namespace settings {

// The loop reads at most six leading digits, which keeps the result within int; "10.2" gives 1,
// then 10, and stops at '.'. No leading digit gives -1.
int MajorVersionOf(const std::string& release) {
  int major = 0;
  size_t i = 0;
  for (; i < release.size() && std::isdigit(static_cast<unsigned char>(release[i])) && i < 6; ++i) {
    major = major * 10 + (release[i] - '0');
  }
  return i == 0 ? -1 : major;
}

Environment ProcessEnvironment(const db::Connection& dm1_connection, TPelRegistry& registry,
                               const platform::PrinterList& printers, std::vector<std::string> arguments) {
  Environment environment;
  environment.master_connection = &dm1_connection;
  environment.quick_registry_get = [&registry](const std::string& path) {
    return registry.QuickRegistryGet(path);
  };
  environment.arguments = std::move(arguments);
  environment.executable_path = platform::ExecutablePath();
  environment.user_data_path = GetUserDataPath();
  environment.common_data_path = GetCommonDataPath();
  // A failing uname call reports -1, the same value as a release text without a leading number.
  environment.os_major_version = [] {
    utsname names{};
    return uname(&names) == 0 ? MajorVersionOf(names.release) : -1;
  };
  // The printer index is read when the lambda is called, not when the environment is built.
  environment.current_printer_index = [&printers] { return printers.PrinterIndex(); };
  return environment;
}

}  // namespace settings
