#include "platform/printers.h"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// httpSetTimeout's callback: 1 goes on waiting, 0 ends the request.
int WaitUntil(http_t*, void* deadline) { return Clock::now() < *static_cast<Clock::time_point*>(deadline) ? 1 : 0; }

std::string Seconds(std::chrono::milliseconds bound) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(bound.count()) / 1000.0);
  return text;
}

}  // namespace

std::chrono::milliseconds SchedulerWaitBound() {
  constexpr std::chrono::milliseconds kDefault{5000};
  const char* text = std::getenv("PELPRINT_CUPS_TIMEOUT");
  if (text == nullptr || *text == '\0') return kDefault;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 3600) return kDefault;
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

PrinterList::PrinterList(std::vector<std::string> printers, int printer_index)
    : printers_(std::move(printers)) {
  SetPrinterIndex(printer_index);
  default_index_ = printer_index;
}

PrinterList PrinterList::FromCups() { return FromCups(SchedulerWaitBound()); }

PrinterList PrinterList::FromCups(std::chrono::milliseconds bound) {
  // Every request goes through one connection whose waits all end at the
  // same deadline (the library's own connection would wait far longer).
  Clock::time_point deadline = Clock::now() + bound;
  const auto no_answer = [&] {
    PrinterList none;
    none.scheduler_problem_ = std::string("El servidor de impresión ") + cupsServer() + " no respondió en " +
                              Seconds(bound) + " s: se continúa sin impresoras";
    return none;
  };
  int cancel = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              static_cast<int>(bound.count()), &cancel);
  // No scheduler at all (nothing listens): no printers, nothing to say.
  if (http == nullptr) return Clock::now() >= deadline ? no_answer() : PrinterList();
  httpSetTimeout(http, std::min(0.25, static_cast<double>(bound.count()) / 1000.0), &WaitUntil, &deadline);
  // One short request first: the library's lookups below reconnect and ask
  // again after a failure, each time with a wait of its own.
  ippDelete(cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
  if (Clock::now() >= deadline) {
    httpClose(http);
    return no_answer();
  }
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http, &dests);
  httpClose(http);
  if (Clock::now() >= deadline) {
    cupsFreeDests(count, dests);
    return no_answer();
  }
  std::vector<std::string> names;
  int default_index = -1;
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance != nullptr) continue;
    if (dests[i].is_default) default_index = static_cast<int>(names.size());
    names.emplace_back(dests[i].name);
  }
  cupsFreeDests(count, dests);
  return PrinterList(std::move(names), default_index);
}

void PrinterList::SetPrinterIndex(int index) {
  if (index < -1 || index >= static_cast<int>(printers_.size())) {
    throw std::out_of_range("Printer index out of range: " + std::to_string(index));
  }
  printer_index_ = index;
}

}  // namespace platform
