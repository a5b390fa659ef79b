#include "app/pel_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/command_line.h"
#include "platform/line_file.h"
#include "platform/run_stop.h"
#include "platform/text_case.h"
#include "settings/environment.h"

namespace PelHelpers {

std::unique_ptr<platform::NameValueList> Parameters;
documents::RunState State;
int32_t& ResultCode = State.ResultCode;
bool& LogEnabled = State.LogEnabled;
std::string& FormOverride = State.FormOverride;
std::string& PrinterOverride = State.PrinterOverride;

platform::RegionalFormats DocumentFormats;
platform::RegionalFormats RegionalSettings;
std::unique_ptr<platform::PrinterList> Printers;

std::unique_ptr<TDM1> DM1;
std::unique_ptr<TPelRegistry> Registry;
std::unique_ptr<TPelSettings> Settings;

namespace {

// The parameters named by a password that starts with "-" (see
// platform::OptionsMadeFromPasswords): logged masked, name and value.
platform::NameValueList& PasswordNamedParameters() {
  static platform::NameValueList names;
  return names;
}

// The run log as the last-chance path finds it once DM1 is gone: its file,
// and whether this run's data module has emptied it already.
struct FailureLog {
  std::string file;
  bool emptied = false;
};
FailureLog& RunFailureLog() {
  static FailureLog log;
  return log;
}

// Set by the first document of a batch (StartDocument): a document's
// result line then ends that document only; its files stay when a later
// document is stopped.
bool BatchDocuments = false;

void WriteResultLine() {
  const std::string line = std::to_string(ResultCode) + "\r\n";
  bool written = false;
  platform::run_stop::Publish(
      [&] {
        written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
        if (BatchDocuments) platform::run_stop::KeepFiles();
      },
      !BatchDocuments);
  if (!written) throw std::runtime_error("No se pudo escribir el resultado en la salida estándar");
}

// With PELPRINT_STATEMENT_TRACE naming a file, every statement the run sends
// on `connection` (and on the settings store's copy of it), a statement the
// database refuses included, is appended to that file as two texts each
// followed by a NUL byte: the statement, then its parameter values
// ("NAME=value; ..."). Tests and benchmarks read it.
void TraceStatements(db::Connection& connection) {
  const char* path = std::getenv("PELPRINT_STATEMENT_TRACE");
  if (path == nullptr || *path == '\0') return;
  connection.trace().on_statement_values = [file = std::string(path)](const std::string& sql,
                                                                      const std::string& parameters) {
    if (FILE* out = std::fopen(file.c_str(), "ab")) {
      std::fwrite(sql.data(), 1, sql.size(), out);
      std::fputc('\0', out);
      std::fwrite(parameters.data(), 1, parameters.size(), out);
      std::fputc('\0', out);
      std::fclose(out);
    }
  };
}

}  // namespace

void ReportError(const std::string& description) noexcept {
  const std::string line = description + "\r\n";
  platform::run_stop::Publish([&] {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  });
}

void LogRunFailure(const std::string& message) noexcept {
  try {
    const FailureLog& log = RunFailureLog();
    if (log.file.empty()) return;
    if (!log.emptied) platform::CreateOrTruncateFile(log.file);
    datamodule::AppendRunLogLine(log.file, message);
  } catch (...) {
  }
}

void LogLine(const std::string& text) {
  if (DM1) DM1->Log(text);
}

std::string ParameterLine(const std::string& name, const std::string& value, bool made_from_password) {
  if (made_from_password) return "Parámetro:**** = ****";
  const bool secret = platform::IsPasswordOption(name);
  return "Parámetro:" + name + " = " + (secret ? std::string("****") : value);
}

namespace {

// The log switch, Parameters (the same list, emptied, once it exists: the
// data module holds it), ResultCode 0 and the options.
void ReadRunParameters(const std::vector<std::string>& arguments) {
  LogEnabled = platform::HasLogSwitch(arguments);
  if (Parameters) {
    *Parameters = platform::NameValueList();
  } else {
    Parameters = std::make_unique<platform::NameValueList>();
  }
  ResultCode = 0;
  platform::ReadOptions(arguments, *Parameters);
  PasswordNamedParameters() = platform::NameValueList();
  for (const std::string& name : platform::OptionsMadeFromPasswords(arguments)) {
    PasswordNamedParameters().SetValue(name, "1");
  }
}

}  // namespace

void StartUp(const std::vector<std::string>& arguments) {
  RunFailureLog() = FailureLog{datamodule::RunLogFileName(arguments.at(0)), false};
  platform::run_stop::SetLog(RunFailureLog().file);
  ReadRunParameters(arguments);

  DocumentFormats = platform::RegionalFormatsFor("es_ES");
  RegionalSettings = platform::RegionalFormatsFromEnvironment();
  Printers = std::make_unique<platform::PrinterList>(platform::PrinterList::FromCups());

  DM1 = std::make_unique<TDM1>(*Parameters, arguments.at(0), State, *Printers, DocumentFormats);
  TraceStatements(DM1->ZConnection);
  // A failure of the creation handler is reported and start-up goes on with
  // whatever state the module reached.
  try {
    DM1->DataModuleCreate();
  } catch (const std::exception& e) {
    ReportError(e.what());
  } catch (...) {
    ReportError("Error desconocido al crear el módulo de datos");
  }
  // The creation handler empties the log first: a log it could not empty
  // cannot take the failure's line either.
  RunFailureLog().emptied = true;

  TPelRegistryHooks registry_hooks;
  registry_hooks.log = LogLine;
  registry_hooks.record_failure = [] { ResultCode = 1; };
  Registry = std::make_unique<TPelRegistry>(DM1->ZConnection, RegionalSettings, std::move(registry_hooks));
  // The settings store reads the command line itself (without argument 0).
  Settings = std::make_unique<TPelSettings>(settings::ProcessEnvironment(
      DM1->ZConnection, *Registry, *Printers,
      std::vector<std::string>(arguments.begin() + 1, arguments.end())));
  Parameters->SetValue("copias", "0");
}

void StartDocument(const std::vector<std::string>& arguments) {
  BatchDocuments = true;
  ReadRunParameters(arguments);
  FormOverride.clear();
  PrinterOverride.clear();
  DM1->StartDocument();
  // The current printer as a list read afresh starts it: the settings store
  // derives "default printer" from it.
  Printers->SetPrinterIndex(Printers->DefaultIndex());
  Settings->StartRun(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  Parameters->SetValue("copias", "0");
}

void MainRun() {
  for (const platform::NameValueList::Entry& entry : Parameters->Entries()) {
    DM1->Log(ParameterLine(entry.name, entry.value, !PasswordNamedParameters().Value(entry.name).empty()));
  }
  DM1->Log("Iniciando impresión");
  DM1->Print(*Registry, *Settings);
  DM1->Log("Finalizando impresión");
  WriteResultLine();
}

void ShutDown() noexcept {
  Parameters.reset();
  PasswordNamedParameters() = platform::NameValueList();
  Registry.reset();
  Settings.reset();
  if (DM1) DM1->ZConnection.Disconnect();
  DM1.reset();
  Printers.reset();
  FormOverride.clear();
  PrinterOverride.clear();
}

}  // namespace PelHelpers
