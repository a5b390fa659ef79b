#include "platform/printers.h"

#include <cups/cups.h>

#include <stdexcept>
#include <utility>

namespace platform {

PrinterList::PrinterList(std::vector<std::string> printers, int printer_index)
    : printers_(std::move(printers)) {
  SetPrinterIndex(printer_index);
  default_index_ = printer_index;
}

PrinterList PrinterList::FromCups() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // With no scheduler the count is 0 and cupsLastError() says why; either
  // way there is nothing to list.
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

PrinterList& PrinterList::Global() {
  static PrinterList global = FromCups();
  return global;
}

void PrinterList::SetPrinterIndex(int index) {
  if (index < -1 || index >= static_cast<int>(printers_.size())) {
    throw std::out_of_range("Printer index out of range: " + std::to_string(index));
  }
  printer_index_ = index;
}

}  // namespace platform
