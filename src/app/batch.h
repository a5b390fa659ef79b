#pragma once

// Many documents in one run: "pelprint -lotedocumentos FILE" reads FILE ("-" for
// standard input) and produces one document per line, in order, in one
// process with one database connection; the registry's and the settings
// store's database caches are kept from one document to the next, and
// everything else a document uses (its parameters, result code, template,
// report and datasets, copies, output names, overrides) starts afresh.

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A batch line that cannot be split: an unclosed quote, or a backslash that
// ends the line.
class BatchLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits one batch line into arguments as a POSIX shell splits words:
// blanks and tabs separate them; inside single quotes every character is
// itself; inside double quotes a backslash keeps its meaning only before
// $ ` " \ (and is itself elsewhere); outside quotes a backslash makes the
// next character an ordinary one. Nothing is expanded. An argument that
// comes out empty ('' or "") is dropped, as the program's command line
// drops it. Throws BatchLineError.
std::vector<std::string> SplitBatchLine(std::string_view line);

// Whether a batch line produces no document: blank, or a comment (its first
// character other than a blank or tab is '#').
bool IsBatchLineSkipped(std::string_view line);

// The batch file named on the command line: the argument after the first
// "-lotedocumentos" (any letter case), "" when "-lotedocumentos" is the last argument; nothing
// when there is no "-lotedocumentos".
std::optional<std::string> BatchFileArgument(const std::vector<std::string>& arguments);

// Runs the batch. `arguments` is the program's command line with argument 0
// the executable's full path; every argument but "-lotedocumentos" and its file comes
// before each line's own arguments (so a line's options win over them). The
// connection and the run log's first lines come from start-up, once; each
// document's section of the log starts with its parameter lines, and its
// result line goes to standard output in order. A document that fails
// writes "1" as its result line, its error on standard error and as a log
// line, and the batch goes on. Returns the process's exit code: 0 when
// every line ran without an error escaping, 1 otherwise (also when the file
// cannot be read or start-up fails).
int RunBatch(const std::vector<std::string>& arguments);

}  // namespace app
