#pragma once

// What the document routines use of the run: the data module's connection,
// query routine and run log, the settings store, the registry and the
// machine's printers. The data module builds one for its print job; tests
// build their own on a test database.

#include <functional>
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/query.h"
#include "platform/printers.h"

class TPelRegistry;
class TPelSettings;

namespace documents {

struct RunContext {
  // DM1.ZConnection: template loading opens its own queries on it.
  db::Connection& connection;
  // DM1.Log: one line to the run log.
  std::function<void(const std::string&)> log;
  TPelSettings& settings;
  TPelRegistry& registry;
  // The printers and the process's current printer.
  platform::PrinterList& printers;

  // DM1.Query: opens `sql` on the connection and hands the open query over.
  std::unique_ptr<db::Query> Query(const std::string& sql) const;
};

}  // namespace documents
