// report_floor: the floor of the whole-process report benchmark. Reads a
// delivery note's data from a JSON file and draws it with cairo and pango
// directly, as a program written for this one document would.
//
//   report_floor DATA.json OUT.pdf            draws; prints the page count
//   report_floor --write-data ROWS DATA.json  writes the data of ROWS lines,
//                                             also what pelprint-render --data reads
//
// Exit code 0 on success, 1 on failure, 2 for a wrong command line.

#include <cstdio>
#include <exception>
#include <string>

#include "delivery_note_data.h"
#include "floor.h"

namespace {

constexpr const char* kUsage =
    "usage: report_floor DATA.json OUT.pdf\n"
    "       report_floor --write-data ROWS DATA.json\n";

bool ParseRows(const std::string& text, int& rows) {
  try {
    size_t used = 0;
    rows = std::stoi(text, &used);
    return used == text.size() && rows >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    if (argc == 4) {
      int rows = 0;
      if (std::string(argv[1]) != "--write-data" || !ParseRows(argv[2], rows)) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      report_bench::WriteDeliveryNoteJson(report_bench::MakeDeliveryNote(rows), argv[3]);
      return 0;
    }
    const int pages =
        report_bench::DrawDeliveryNote(report_bench::ReadDeliveryNoteJson(argv[1]), argv[2]);
    std::fprintf(stderr, "report_floor: %s: %d pages\n", argv[2], pages);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "report_floor: %s\n", e.what());
    return 1;
  }
}
