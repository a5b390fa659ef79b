// pelprint: produces one document of the suite (or, with "-lotedocumentos FILE", one
// per line of FILE) and writes each one's result ("0" or "1") on standard
// output.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/pel_helpers.h"
#include "platform/command_line.h"
#include "platform/executable.h"
#include "platform/process_start.h"
#include "platform/run_stop.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard descriptor would be
  // taken by that file (the database engine's lock file) and receive the
  // result line.
  platform::OpenClosedStandardDescriptors();
  // Before any thread starts: SIGTERM, SIGINT and PELPRINT_DEADLINE stop the
  // run (exit code 143, 130 or 124, no result line, no document).
  platform::run_stop::Start();
  platform::UseUtf8CharacterTypes();
  // The last-chance handler: an error that escapes start-up or the main run
  // is described on standard error, no result line is written and the exit
  // code is 1. Shut-down runs either way; after it the description becomes
  // the run log's last line, for the suite that reads the log.
  std::optional<std::string> failure;
  try {
    const std::vector<std::string> arguments =
        platform::ArgumentsFromArgv(argc, argv, platform::ExecutablePath());
    if (app::BatchFileArgument(arguments)) return app::RunBatch(arguments);
    PelHelpers::StartUp(arguments);
    PelHelpers::MainRun();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Error desconocido";
  }
  if (failure) PelHelpers::ReportError(*failure);
  PelHelpers::ShutDown();
  if (failure) PelHelpers::LogRunFailure(*failure);
  return failure ? 1 : 0;
}
