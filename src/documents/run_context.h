#pragma once

// What the document routines use of the run: the data module's connection,
// query routine and run log, the settings store, the registry, the
// machine's printers, the run parameters and the run's program-wide state.
// The data module builds one for its print job; tests build their own on a
// test database.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/query.h"
#include "platform/name_value_list.h"
#include "platform/printers.h"

class TPelRegistry;
class TPelSettings;

namespace documents {

// The program-wide state of one run that the modules below the program
// read and write. The program unit (PelHelpers) owns it, resets it at
// start-up and hands it to the data module; tests make their own.
struct RunState {
  bool LogEnabled = false;   // the "-log" switch
  int32_t ResultCode = 0;    // 0 at start, 1 once a failure is recorded
  // The template name and the printer name chosen for the run; empty at start.
  std::string FormOverride;
  std::string PrinterOverride;
  // The INI key "plantillas" of [GENERAL]: a folder where the parents of
  // inherited templates are looked for after SistemaCFGDocumentos; empty
  // when the key is missing.
  std::string TemplatesFolder;
};

struct RunContext {
  // DM1.ZConnection: template loading opens its own queries on it.
  db::Connection& connection;
  // DM1.Log: one line to the run log.
  std::function<void(const std::string&)> log;
  TPelSettings& settings;
  TPelRegistry& registry;
  // The printers and the process's current printer.
  platform::PrinterList& printers;
  // The run parameters and the run's state (PelHelpers.Parameters and the
  // rest).
  const platform::NameValueList& parameters;
  RunState& state;

  // DM1.Query: opens `sql` on the connection and hands the open query over.
  std::unique_ptr<db::Query> Query(const std::string& sql) const;
};

}  // namespace documents
