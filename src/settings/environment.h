#pragma once

#include <string>
#include <vector>

#include "db/connection.h"
#include "platform/printers.h"
#include "settings/pel_settings.h"

class TPelRegistry;

namespace settings {

// The environment of the running process: DM1's connection, the registry's
// quick read as fallback, the executable's path, the suite's data folders,
// the kernel's major version and the current printer of `printers`, the
// program's printer list. `arguments` is the command line after the
// program's own path. The connection, the registry and the printer list must
// outlive the store's last read or write; the store's destructor uses none of
// them, so shut-down may release the registry first.
Environment ProcessEnvironment(const db::Connection& dm1_connection, TPelRegistry& registry,
                               const platform::PrinterList& printers, std::vector<std::string> arguments);

// The major number of a kernel release text ("6.1.0-18-amd64" gives 6), or
// -1 when it does not start with a number.
int MajorVersionOf(const std::string& release);

}  // namespace settings
