#pragma once

// The program-wide run state that every module may touch: the result code
// written at the end of the run, the log switch and the run log's line
// writer. The program sets the sink at start-up; until then (and in tests
// that install none) LogLine writes nothing.

#include <cstdint>
#include <functional>
#include <string>

namespace PelHelpers {

extern int32_t ResultCode;  // 0 at start, 1 once a failure is recorded
extern bool LogEnabled;     // the "-log" switch

// Writes one line to the run log (only when LogEnabled; the sink decides).
void LogLine(const std::string& text);

// Installs the function that LogLine forwards to; an empty function removes it.
void SetLogSink(std::function<void(const std::string&)> sink);

}  // namespace PelHelpers
