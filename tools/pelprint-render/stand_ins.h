#pragma once

// Stand-in values for report variables that a template prints but that the
// program which used it set at run time: a designer checking the template
// with made-up rows gets a value of the kind the template uses the variable
// as, so that arithmetic gets a number and a date function a date.

#include <string>

#include "report/template/model.h"

namespace render {

enum class StandInKind { kText, kNumber, kDate };

// The kind the template's expressions use the variable `name` as: an
// argument of a date function or a date display format makes it a date; an
// arithmetic operand, an argument of a numeric function or a numeric display
// format a number; anything else text.
StandInKind GuessStandInKind(const report::ReportModel& model, const std::string& name);

// The next kind to try when the guessed one fails: text, number, date.
StandInKind NextStandInKind(StandInKind kind);

// The variable's value expression: its own name quoted, 1, or 31/01/2024.
std::string StandInExpression(StandInKind kind, const std::string& name);

}  // namespace render
