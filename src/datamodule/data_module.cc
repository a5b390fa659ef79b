/*
 * Implements the data module's connection setup and run log. DataModuleCreate runs OpenConnection,
 * which goes through ConfigureConnection. That step names the INI and log files from the
 * executable path and empties the log. It fills ZConnection's settings from the INI file when one
 * exists, or else from the run parameters, then fixes and creates OutDir; the connection follows,
 * with each step logged. Log writes only while the shared run state has logging on, and
 * StartDocument resets the per-document report parts while keeping the connection and the
 * configured OutDir.
 */
#include "datamodule/data_module.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "datamodule/document_types.h"
#include "platform/codepage.h"
#include "platform/executable.h"
#include "platform/ini_file.h"
#include "platform/integer_text.h"
#include "platform/line_file.h"
#include "platform/run_stop.h"

namespace datamodule {
namespace {

constexpr char kIniSection[] = "GENERAL";

std::string WithTrailingSeparator(std::string folder) {
  // Adds '/' only when it is missing, so an empty folder becomes "/", as the empty outdir test
  // case expects.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ParameterOr(const platform::NameValueList& parameters, const char* name,
                        const char* default_value) {
  std::string value = parameters.Value(name);
  // An empty parameter counts as absent: "host=" still yields the default.
  return value.empty() ? default_value : value;
}

}  // namespace

void ApplyPasswordRule(db::ConnectionParams& params, ConnectionSource source,
                       const platform::ConnectionPasswords& passwords) {
  // Comparisons are exact and case-sensitive, and the protocol test comes first: "firebird-1.5"
  // with user ANA still gets the SYSDBA password, while "Firebird-1.5" or "sysdba" fall through to
  // the later branches.
  if (params.protocol == "firebird-1.5") {
    params.password = passwords.sysdba;
    params.protocol = "firebird";
  } else if (params.user == "SYSDBA") {
    params.password = source == ConnectionSource::kParameters ? passwords.sysdba_parameters : passwords.sysdba;
  } else {
    params.password = passwords.user;
  }
}

void ReadIniConnection(const platform::IniFile& ini, db::ConnectionParams& params) {
  params.host = ini.ReadString(kIniSection, "dbhost", "127.0.0.1");
  params.database = ini.ReadString(kIniSection, "dbname", "pelumar");
  params.protocol = ini.ReadString(kIniSection, "dbprotocol", "firebird");
  // ProfileInt falls back to 3055 for an empty or non-numeric dbport, and the tests show it
  // accepts hex: 0x0BEF is 3055.
  params.port = platform::ProfileInt(ini.ReadString(kIniSection, "dbport", ""), 3055);
  params.user = ini.ReadString(kIniSection, "dbuser", "TERVADYNE");
  ApplyPasswordRule(params, ConnectionSource::kIniFile, platform::ConnectionPasswords::Load(&ini));
}

TDM1::TDM1(platform::NameValueList& parameters, std::string executable_path, documents::RunState& state,
           platform::PrinterList& printers, const platform::RegionalFormats& regional)
    : parameters_(parameters),
      state_(state),
      printers_(printers),
      regional_(regional),
      executable_path_(std::move(executable_path)) {
  // The charset is set only here; ConfigureConnection later overwrites protocol and port but never
  // the charset.
  ZConnection.params().protocol = "firebird";
  ZConnection.params().charset = "WIN1252";
  ZConnection.params().port = 3055;
  SetUpReportComponents();
}

void TDM1::SetUpReportComponents() {
  SetUpReport(Report);
  Report.SetRegionalFormats(regional_);
  // The texts the template's script shows go to the run log, each as one
  // line (and only when logging is on, as every line).
  Report.SetLogHook([this](const std::string& line) { Log(line); });
  SetUpPdfExport(PDFExport);
  SetUpJpegExport(JPEGExport);
  SetUpDotMatrixExport(frxDotMatrixExport1);
}

void TDM1::StartDocument() {
  // Each component is replaced by a freshly constructed one, which carries none of the earlier
  // setup, so SetUpReportComponents must run again below.
  Report = report::Report();
  PDFExport = report::PdfExportFilter();
  JPEGExport = report::JpegExportFilter();
  frxDotMatrixExport1 = report::DotMatrixExportFilter();
  SetUpReportComponents();
  FormularioActual = documents::TDocumentoCargado();
  // configured_out_dir_ holds OutDir as configuration fixed it, so a change one document made to
  // OutDir does not reach the next.
  OutDir = configured_out_dir_;
}

TDM1::~TDM1() { DataModuleDestroy(); }

void TDM1::DataModuleCreate() { OpenConnection(); }

void TDM1::DataModuleDestroy() noexcept {
  // destroyed_ makes the handler run once, whether it is called directly or from the destructor.
  if (destroyed_) return;
  destroyed_ = true;
  // The handler raises nothing: a log that fails here loses its line.
  try {
    Log("Desconectando de la base de datos");
  } catch (...) {
  }
  try {
    // A failed disconnect is logged. A log failure inside that catch is swallowed as well, so
    // nothing leaves this noexcept function.
    ZConnection.Disconnect();
  } catch (const std::exception& e) {
    try {
      Log(std::string("Error al desconectar: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

void TDM1::OpenConnection() {
  // Configuration errors, such as an unwritable log or a port that is no integer, escape from here
  // because they come before the try; only the connect steps below are caught and logged.
  ConfigureConnection();
  Log("Conectando a la base de datos");
  // Only host, database, port and protocol are logged, never user or password.
  const db::ConnectionParams& params = ZConnection.params();
  try {
    Log("Host = " + params.host);
    Log("Database = " + params.database);
    Log("Port = " + std::to_string(params.port));
    Log("Protocol = " + params.protocol);
    ZConnection.Connect();
    Log("Conexión establecida");
  } catch (const std::exception& e) {
    Log(std::string("Error durante la conexión: ") + e.what());
  } catch (...) {
    Log("Error durante la conexión: error desconocido");
  }
}

void TDM1::ConfigureConnection() {
  // Cleared first, so no value from an earlier configuration survives a failure below.
  OutDir.clear();
  state_.TemplatesFolder.clear();
  inifile_name = platform::ChangeFileExt(executable_path_, ".ini");
  logfile_name = RunLogFileName(executable_path_);
  // The log is emptied before its first line is written, so the file holds only this run's lines.
  InitLog();

  // Until a source has set every connection setting, the connection must
  // not be usable: a failure half-way (a "port" that is no integer) would
  // otherwise leave a host and database with no credentials, and the client
  // would fall back on whatever user the environment names.
  struct Unusable {
    db::ConnectionParams& params;
    bool configured = false;
    ~Unusable() {
      // Clearing only the database name is enough to make Connect fail. A port parameter "abc",
      // for example, throws in ConfigureFromParameters after host was set, and this leaves
      // database empty.
      if (!configured) params.database.clear();
    }
  } guard{ZConnection.params()};

  std::error_code error;
  // A directory bearing the INI file's name counts as no INI file, and a failed check also takes
  // the parameters path.
  if (std::filesystem::exists(inifile_name, error) && !std::filesystem::is_directory(inifile_name, error)) {
    ConfigureFromIniFile();
  } else {
    ConfigureFromParameters();
  }
  guard.configured = true;
  // Applied after the guard is released, on top of whichever source set the other settings.
  db::ApplyWaitBoundsFromEnvironment(ZConnection.params());

  configured_out_dir_ = OutDir;
  Log("Comprobando directorio de Salida:" + OutDir);
  std::filesystem::create_directories(OutDir, error);  // the export that needs it fails later
}

void TDM1::ConfigureFromIniFile() {
  Log("Leyendo configuración de la base de datos de " + inifile_name);
  // An unreadable file reads as an empty one: every default applies.
  const platform::IniFile ini = platform::IniFile::Load(inifile_name).value_or(platform::IniFile::Empty());
  ReadIniConnection(ini, ZConnection.params());
  OutDir = WithTrailingSeparator(
      ini.ReadString(kIniSection, "outdir", platform::ExtractFilePath(inifile_name)));
  // The templates folder comes only from the INI file; the parameters path leaves it cleared.
  state_.TemplatesFolder = ini.ReadString(kIniSection, "plantillas", "");
}

void TDM1::ConfigureFromParameters() {
  Log("Leyendo configuración de la base de datos desde parametros");
  db::ConnectionParams& params = ZConnection.params();
  params.host = ParameterOr(parameters_, "host", "localhost");
  params.database = ParameterOr(parameters_, "schema", "pelumar");
  params.protocol = ParameterOr(parameters_, "protocol", "firebird");
  // Unlike dbport in the INI file, a non-integer port here raises (ConversionError in the tests),
  // and the guard then leaves the connection unusable.
  params.port = platform::StrToInt(ParameterOr(parameters_, "port", "3055"));
  params.user = ParameterOr(parameters_, "user", "TERVADYNE");
  ApplyPasswordRule(params, ConnectionSource::kParameters, platform::ConnectionPasswords::Load(nullptr));
  // OutDir is the log file's folder, which is the executable's folder; an "outdir" parameter is
  // ignored, as a test case checks.
  OutDir = WithTrailingSeparator(platform::ExtractFilePath(logfile_name));
}

std::unique_ptr<db::Query> TDM1::Query(const std::string& sql) {
  auto query = std::make_unique<db::Query>(ZConnection);
  query->SetSql(sql);
  // Open runs the statement before the query is returned, so SQL and connection errors raise here,
  // not when the caller reads fields.
  query->Open();
  return query;
}

std::string RunLogFileName(const std::string& executable_path) {
  return platform::ChangeFileExt(executable_path, ".log");
}

void AppendRunLogLine(const std::string& log_file, const std::string& s) {
  // A stopped run's last line is the stop's: nothing follows it.
  platform::run_stop::Publish([&] { platform::AppendToFile(log_file, platform::Utf8ToCp1252(s) + "\r\n"); });
}

void TDM1::Log(const std::string& s) {
  // Every line passes this check, including the connection steps and the lines from the report
  // script.
  if (!state_.LogEnabled) return;
  AppendRunLogLine(logfile_name, s);
}

void TDM1::InitLog() {
  // Emptying the file and LogEmptied happen inside one Publish call, the same wrapper each
  // appended line goes through.
  platform::run_stop::Publish([&] {
    platform::CreateOrTruncateFile(logfile_name);
    platform::run_stop::LogEmptied();
  });
}

report::PrintSetup TDM1::PrintSetup() const {
  report::PrintSetup setup;
  const int index = printers_.PrinterIndex();
  // A negative index means there is no current printer, and current_printer keeps its default.
  if (index >= 0) setup.current_printer = printers_.Printers()[index];
  setup.pdf = PDFExport;
  // The print path takes the PDF export's settings but not its output file name.
  setup.pdf.FileName.clear();
  setup.code_page = frxDotMatrixExport1.CodePage;
  return setup;
}

documents::RunContext TDM1::RunContext(TPelRegistry& registry, TPelSettings& settings) {
  // The log callback captures this, so the returned context must not outlive the module.
  return documents::RunContext{ZConnection, [this](const std::string& line) { Log(line); }, settings, registry,
                               printers_, parameters_, state_};
}

// An absent tipodoc yields -1. The tests show names match in any letter case, so "ctTicket" gives
// 10.
int TDM1::DocumentType() const { return DocumentTypeFromName(parameters_.Value("tipodoc")); }

}  // namespace datamodule
