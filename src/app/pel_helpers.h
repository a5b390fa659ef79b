#pragma once

// PelHelpers: the program-wide objects of one run, and the run itself:
// start-up, the main run and shut-down. The modules below receive what they
// need of them when they are created: the data module the run parameters,
// the run's state (documents::RunState, whose fields ResultCode,
// LogEnabled, FormOverride and PrinterOverride name here), the printer list
// and the documents' formats; the registry its log and result hooks and the
// process's regional settings; the settings store the printer list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datamodule/data_module.h"
#include "platform/name_value_list.h"
#include "platform/printers.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"
#include "settings/pel_settings.h"

namespace PelHelpers {

using datamodule::TDM1;

// The run parameters from the command line; exist from start-up step 2
// until shut-down step 1.
extern std::unique_ptr<platform::NameValueList> Parameters;
// The run's state; the names below are its fields.
extern documents::RunState State;
extern int32_t& ResultCode;  // 0 at start, 1 once a failure is recorded
extern bool& LogEnabled;     // the "-log" switch
extern std::string& FormOverride;
extern std::string& PrinterOverride;

// The regional formats of the documents' numbers, dates and month names:
// Spanish (Spain), whatever the environment says.
extern platform::RegionalFormats DocumentFormats;
// The process's regional settings, read from the environment at start-up:
// the registry writes and reads its float and date texts in them.
extern platform::RegionalFormats RegionalSettings;
// The machine's printers and the run's current printer, read from the
// printing system at start-up.
extern std::unique_ptr<platform::PrinterList> Printers;

extern std::unique_ptr<TDM1> DM1;
extern std::unique_ptr<TPelRegistry> Registry;
extern std::unique_ptr<TPelSettings> Settings;

// Start-up, in this order: the log switch; Parameters, empty, and
// ResultCode 0; the options; the regional formats and the printer list;
// DM1, whose creation handler's errors are reported on standard error and
// do not stop start-up; Registry on DM1's connection; Settings;
// "copias" = "0". `arguments` are the command line with argument 0 the
// executable's full path. Any other error raises.
void StartUp(const std::vector<std::string>& arguments);

// The next document of a batch, after start-up or the previous document:
// the log switch, Parameters, ResultCode and the overrides from `arguments`
// (argument 0 the executable's full path) as start-up sets them, DM1's
// report, export filters, loaded template and output folder as they were
// before the first document, the settings store's in-memory settings read
// again from `arguments`, and "copias" = "0". The connection, the registry
// and the settings store's database cache are kept.
void StartDocument(const std::vector<std::string>& arguments);

// The main run: logs every parameter, runs the print job once, logs around
// it and writes the result line ResultCode + CR LF on standard output.
void MainRun();

// Shut-down: releases Parameters, Registry and Settings, disconnects DM1's
// connection, releases DM1 (whose destroy handler logs) and the printer
// list, and clears the overrides. Tolerates objects that were never
// created; never throws.
void ShutDown() noexcept;

// Writes one line to the run log through DM1 (when it exists and logging
// is on).
void LogLine(const std::string& text);

// The "Parámetro:" log line of one parameter. The value of a parameter whose
// name contains "password" is masked: it is a secret. A parameter made from
// a password that starts with "-" (`made_from_password`) is masked whole,
// its name being the secret.
std::string ParameterLine(const std::string& name, const std::string& value, bool made_from_password = false);

// Writes a description of a failure on standard error, ended by CR LF.
void ReportError(const std::string& description) noexcept;

// The last-chance path's line in the run log, written after ShutDown so
// that it is the log's last line: `message` in Windows-1252 and CR LF,
// whatever the "-log" switch says. A run that failed before its data module
// emptied the log empties it first; one that failed before start-up knew
// the executable writes nothing. Never throws: a log that cannot be written
// (a read-only folder) loses the line, which standard error still has.
void LogRunFailure(const std::string& message) noexcept;

}  // namespace PelHelpers
