#pragma once

// PelHelpers: the program-wide objects of one run, and the run itself:
// start-up, the main run and shut-down. ResultCode, LogEnabled and LogLine
// live in platform/run_state.h, Parameters, FormOverride and PrinterOverride
// in platform/run_objects.h, so that lower modules reach them; this unit
// owns their life.

#include <memory>
#include <string>
#include <vector>

#include "datamodule/data_module.h"
#include "platform/run_objects.h"
#include "platform/run_state.h"
#include "registry/pel_registry.h"
#include "settings/pel_settings.h"

namespace PelHelpers {

using datamodule::TDM1;

extern std::unique_ptr<TDM1> DM1;
extern std::unique_ptr<TPelRegistry> Registry;
extern std::unique_ptr<TPelSettings> Settings;

// Start-up, in this order: the log switch; Parameters, empty, and
// ResultCode 0; the options; DM1, whose creation handler's errors are
// reported on standard error and do not stop start-up; Registry on DM1's
// connection; Settings; "copias" = "0". `arguments` are the command line
// with argument 0 the executable's full path. Any other error raises.
void StartUp(const std::vector<std::string>& arguments);

// The main run: logs every parameter, runs the print job once, logs around
// it and writes the result line ResultCode + CR LF on standard output.
void MainRun();

// Shut-down: releases Parameters, Registry and Settings, disconnects DM1's
// connection, releases DM1 (whose destroy handler logs) and clears the
// overrides. Tolerates objects that were never created; never throws.
void ShutDown() noexcept;

// The "Parámetro:" log line of one parameter. The value of a parameter whose
// name contains "password" is masked: it is a secret.
std::string ParameterLine(const std::string& name, const std::string& value);

// Writes a description of a failure on standard error, ended by CR LF.
void ReportError(const std::string& description) noexcept;

}  // namespace PelHelpers
