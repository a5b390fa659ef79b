#pragma once

// Stand-in values for report variables that a template prints but that the
// program which used it set at run time: a designer checking the template
// with made-up rows gets a value of the kind the template uses the variable
// as, so that arithmetic gets a number and a date function a date.

#include <exception>
#include <string>

#include "report/template/model.h"

namespace render {

enum class StandInKind { kText, kNumber, kDate };

// The kind the template's expressions and script use the variable `name`
// as: an
// argument of a date function or a date display format makes it a date; an
// arithmetic operand, an argument of a numeric function or a numeric display
// format a number; anything else text.
StandInKind GuessStandInKind(const report::ReportModel& model, const std::string& name);

// The variable a failed preparation lacked: the name an expression's or
// the script's <Name> found no value for; empty for any other failure.
std::string MissingVariable(const std::exception& failure);

// Whether a stand-in of another kind might mend `failure`: expression and
// script errors (a text where the template does arithmetic, a number where
// it wants a date).
bool StandInMayMend(const std::exception& failure);

// The next kind to try when the guessed one fails: text, number, date.
StandInKind NextStandInKind(StandInKind kind);

// The variable's value expression: its own name quoted, 1, or 31/01/2024.
std::string StandInExpression(StandInKind kind, const std::string& name);

}  // namespace render
