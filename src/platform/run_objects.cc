/*
 * Defines the run parameters and the template and printer overrides.
 */
#include "platform/run_objects.h"

namespace PelHelpers {

std::unique_ptr<platform::NameValueList> Parameters;
std::string FormOverride;
std::string PrinterOverride;

}  // namespace PelHelpers
