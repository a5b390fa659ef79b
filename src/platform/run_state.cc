/*
 * Defines the result code, the log switch and the log sink. The sink is a function-local static,
 * so LogLine called before SetLogSink writes nothing.
 */
#include "platform/run_state.h"

#include <utility>

namespace PelHelpers {
namespace {
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
}  // namespace

int32_t ResultCode = 0;
bool LogEnabled = false;

void LogLine(const std::string& text) {
  if (Sink()) Sink()(text);
}

void SetLogSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace PelHelpers
