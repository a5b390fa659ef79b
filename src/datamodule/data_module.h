#pragma once

// The data module DM1: the run's database connection, the run log and the
// print job's entry point.

#include <functional>
#include <memory>
#include <string>

#include "datamodule/report_components.h"
#include "db/connection.h"
#include "documents/template_loading.h"
#include "db/query.h"
#include "platform/connection_passwords.h"
#include "platform/ini_file.h"
#include "platform/name_value_list.h"
#include "platform/printers.h"
#include "platform/regional.h"
#include "report/export_filters.h"
#include "report/report.h"
#include "reportdata/component_names.h"

class TPelRegistry;
class TPelSettings;

namespace datamodule {

// Where the connection settings came from; the password rule tells them apart.
enum class ConnectionSource { kIniFile, kParameters };

// The password rule: protocol exactly "firebird-1.5" takes the SYSDBA
// password and becomes "firebird"; otherwise user exactly "SYSDBA" takes the
// SYSDBA password (INI file) or the parameters' SYSDBA password (run
// parameters); anyone else the user password. Sets params.password.
void ApplyPasswordRule(db::ConnectionParams& params, ConnectionSource source,
                       const platform::ConnectionPasswords& passwords);

// Reads the connection settings of an INI file's section GENERAL the way the
// program reads its own pelprint.ini: dbhost (default "127.0.0.1"; empty:
// the embedded engine on a local file), dbname ("pelumar"), dbprotocol
// ("firebird"), dbport (3055), dbuser ("TERVADYNE"), then the password rule
// with the INI file's passwords. Other members of `params` stay.
void ReadIniConnection(const platform::IniFile& ini, db::ConnectionParams& params);

// The run log of the program at `executable_path`: that path with its
// extension replaced by ".log", or ".log" appended when it has none.
std::string RunLogFileName(const std::string& executable_path);
// Appends the log line `s` (UTF-8) to `log_file` in Windows-1252, ended by
// CR LF, opening and closing the file for the line. Raises platform::IoError.
void AppendRunLogLine(const std::string& log_file, const std::string& s);

class TDM1 {
 public:
  // Builds the module's fixed parts and nothing else; the creation handler
  // is DataModuleCreate, which the creator calls and whose errors it
  // reports. `parameters` are the run parameters, `state` the run's state
  // and `printers` the machine's printer list, all the program's (they
  // outlive the module); `executable_path` names the INI file and the log.
  // The report formats its texts in `regional`, and its script's
  // ShowMessage texts become lines of the run log.
  TDM1(platform::NameValueList& parameters, std::string executable_path, documents::RunState& state,
       platform::PrinterList& printers, const platform::RegionalFormats& regional);
  // Runs the destroy handler (once). Never throws.
  ~TDM1();
  TDM1(const TDM1&) = delete;
  TDM1& operator=(const TDM1&) = delete;

  // Creation handler: OpenConnection. A log that cannot be written or a
  // "port" parameter that is no integer raises; a failed connection does not.
  void DataModuleCreate();
  // Logs "Desconectando de la base de datos" and disconnects; logs a failure
  // to disconnect. Raises nothing, whatever the log does.
  void DataModuleDestroy() noexcept;
  // Names the INI and log files, empties the log, configures the connection
  // from the INI file beside the executable or from the run parameters,
  // fixes OutDir (created with its parents, outcome ignored) and connects.
  void OpenConnection();
  // The part of OpenConnection before "Conectando a la base de datos":
  // files, log, source, connection settings and OutDir.
  void ConfigureConnection();

  // The next document of a batch: the report, its export filters, the
  // loaded template and OutDir as they were before the first document. The
  // connection is kept.
  void StartDocument();

  // Opens `sql` on ZConnection and hands the open query to the caller.
  // SQL and connection errors raise.
  std::unique_ptr<db::Query> Query(const std::string& sql);

  // Appends `s` and CR LF to the run log in Windows-1252 when logging is on
  // (the state's LogEnabled),
  // opening and closing the file for the line. Raises platform::IoError.
  void Log(const std::string& s);
  // Creates the run log or empties it. Raises platform::IoError.
  void InitLog();

  // The print job: identifies the user, fixes the output file, logs the
  // printers and makes the first one current, then has the template chosen
  // and loaded and calls the document type's output routine. Records a
  // template that did not load, and a print job the scheduler did not take,
  // in the state's ResultCode; other errors go to the caller. A "filename" that leaves the output folder throws
  // OutputFileNameError (output_file_name.h) before anything is logged.
  void Print(TPelRegistry& registry, TPelSettings& settings);

  // "jpg" when parameter "formato" is jpg in any letter case, else "pdf".
  std::string OutputFormat() const;
  // Whether parameter "imprimir" is exactly "1": the document is then
  // printed to the template's printer instead of exported, and no output
  // file is named or its folder created. Absent, "0" or anything else: it is
  // exported as OutputFormat says.
  bool PrintRequested() const;

  // The number of the document type named by parameter "tipodoc", -1 when
  // the catalogue has no such name.
  int DocumentType() const;

  // How Report.Print reaches the printer: the printer list's current printer,
  // the PDF export's settings for graphic jobs, Windows-1252 for dot-matrix
  // printers.
  report::PrintSetup PrintSetup() const;

  // What the document routines use of this run: the connection, the run
  // log, the settings store, the registry and the printer list.
  documents::RunContext RunContext(TPelRegistry& registry, TPelSettings& settings);

  // Never read-only: the registry and the settings store write through this
  // connection (or a copy of its settings), each write in a transaction of
  // its own.
  db::Connection ZConnection;
  report::PdfExportFilter PDFExport;
  // Every template is loaded into this report.
  report::Report Report;
  // The report object kinds templates may use; the engine reads them all,
  // and no code refers to these members.
  report::ObjectKindComponent frxBarCodeObject1{"TfrxBarCodeView"};
  report::ObjectKindComponent frxRichObject1{"TfrxRichView"};
  report::DotMatrixExportFilter frxDotMatrixExport1;
  // gzip-compressed templates: the template reader recognises them itself.
  report::ObjectKindComponent frxGZipCompressor1{"gzip"};
  report::ObjectKindComponent frxGradientObject1{"TfrxGradientView"};
  report::ObjectKindComponent frxCheckBoxObject1{"TfrxCheckBoxView"};
  report::ObjectKindComponent frxCrossObject1{"TfrxCrossView"};
  report::ObjectKindComponent frxOLEObject1{"TfrxOLEView"};
  DesignerComponent frxDesigner1;
  report::JpegExportFilter JPEGExport;
  report::ObjectKindComponent frxChartObject1{"TfrxChartView"};
  std::string OutDir;        // ends with "/" once the connection is configured
  std::string logfile_name;  // <executable>.log
  std::string inifile_name;  // <executable>.ini
  // The template currently loaded.
  documents::TDocumentoCargado FormularioActual;
  // The component names of the report datasets' queries: unique among the
  // dataset lists alive in the program.
  reportdata::ComponentNames Components;

  // A designer's preview of a template being edited (pelprint-render
  // --database); both stay empty in the program. `form_loaded` runs right
  // after the print job has chosen and loaded the document type's template,
  // whether or not it loaded, and may put another template in its place;
  // `deliver` takes the prepared report in place of its export or print job
  // (see documents::DocumentOutput).
  struct PreviewHooks {
    std::function<void(report::Report&, documents::TDocumentoCargado&)> form_loaded;
    std::function<void(report::Report&)> deliver;
  };
  PreviewHooks Preview;

 private:
  void ConfigureFromIniFile();
  void ConfigureFromParameters();
  void SetUpReportComponents();

  platform::NameValueList& parameters_;
  documents::RunState& state_;
  platform::PrinterList& printers_;
  const platform::RegionalFormats regional_;
  std::string configured_out_dir_;  // OutDir as the connection's configuration fixed it
  const std::string executable_path_;
  bool destroyed_ = false;
};

}  // namespace datamodule
