#pragma once

// The program-wide objects of one run that modules below the program unit
// read and write (the data module, the print job, the template loader), kept
// here so that those modules need not depend on the program unit. The
// program unit (app/pel_helpers.h) creates and releases them at start-up and
// shut-down; see also platform/run_state.h.

#include <memory>
#include <string>

#include "platform/name_value_list.h"

namespace PelHelpers {

// The run parameters from the command line; exists from start-up step 2
// until shut-down step 1.
extern std::unique_ptr<platform::NameValueList> Parameters;
// The template name and the printer name chosen for the run; empty at start.
extern std::string FormOverride;
extern std::string PrinterOverride;

}  // namespace PelHelpers
