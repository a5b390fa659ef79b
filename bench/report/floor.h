#pragma once

// The floor of the report benchmarks: the delivery note of
// delivery_note.fr3 drawn with cairo and pango directly, without a template,
// a layout pass or any measuring. The pagination is computed from the
// template's band heights, fixed here. What the engine costs beyond this is
// its own overhead.

#include <string>

#include "delivery_note_data.h"

namespace report_bench {

// Writes `note` as an A4 PDF to `pdf_file` and returns its page count.
// Throws std::runtime_error when cairo fails (for example the file cannot be
// written).
int DrawDeliveryNote(const DeliveryNote& note, const std::string& pdf_file);

}  // namespace report_bench
