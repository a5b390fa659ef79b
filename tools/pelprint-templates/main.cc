// pelprint-templates: takes report templates out of the suite's database
// and puts them back, for the people who design them.
//
//   pelprint-templates [-profile INI] list
//   pelprint-templates [-profile INI] get TYPE NAME FILE
//   pelprint-templates [-profile INI] put TYPE NAME FILE
//
// The connection is read from INI as pelprint reads its pelprint.ini
// (section GENERAL, the same defaults and password rule); without
// -profile, from the pelprint.ini beside this program, else the installed
// program's /opt/pelprint/pelprint.ini. TYPE is a document type's number or
// name (8 or ctAlbaranVenta). "list" prints one line a template: type,
// name, bytes, dot-matrix mode and copies, separated by tabs. "get" writes
// the stored bytes to FILE, which must not exist yet. "put" runs the report
// engine's template reader on FILE and refuses a file it cannot load; then,
// in one transaction, keeps the design it replaces in a new file beside
// FILE (printed) and stores FILE's bytes, keeping the row's dot-matrix
// mode, copies and description. Exit code 0 on success, 1 on a failure, 2
// for a wrong command line.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datamodule/data_module.h"
#include "datamodule/document_types.h"
#include "db/connection.h"
#include "platform/executable.h"
#include "platform/ini_file.h"
#include "platform/line_file.h"
#include "template_store.h"

namespace {

namespace fs = std::filesystem;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr char kUsage[] =
    "uso: pelprint-templates [-profile INI] list\n"
    "     pelprint-templates [-profile INI] get TIPO NOMBRE ARCHIVO\n"
    "     pelprint-templates [-profile INI] put TIPO NOMBRE ARCHIVO\n"
    "  TIPO: el número o el nombre del tipo de documento (8 o ctAlbaranVenta)\n";

constexpr char kInstalledIni[] = "/opt/pelprint/pelprint.ini";

struct Command {
  std::string ini;
  std::vector<std::string> words;  // the command and its arguments
};

Command ParseCommand(const std::vector<std::string>& arguments) {
  Command command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-profile" || arguments[i] == "-p") {
      if (i + 1 >= arguments.size()) throw UsageError("falta el archivo INI de " + arguments[i]);
      command.ini = arguments[++i];
    } else {
      command.words.push_back(arguments[i]);
    }
  }
  if (command.words.empty()) throw UsageError("falta la orden: list, get o put");
  const std::string& verb = command.words[0];
  if (verb == "list") {
    if (command.words.size() != 1) throw UsageError("list no lleva argumentos");
  } else if (verb == "get" || verb == "put") {
    if (command.words.size() != 4) throw UsageError(verb + " espera TIPO NOMBRE ARCHIVO");
  } else {
    throw UsageError("orden desconocida \"" + verb + "\": list, get o put");
  }
  return command;
}

int DocumentType(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 9 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const int type = digits ? std::stoi(text) : datamodule::DocumentTypeFromName(text);
  if (type < 0) throw UsageError("tipo de documento desconocido \"" + text + "\"");
  return type;
}

// -profile INI, else pelprint.ini beside this program, else the installed
// program's.
std::string IniFile(const Command& command) {
  if (!command.ini.empty()) return command.ini;
  const std::string beside = (fs::path(platform::ExecutablePath()).parent_path() / "pelprint.ini").string();
  std::error_code error;
  if (fs::is_regular_file(beside, error)) return beside;
  if (fs::is_regular_file(kInstalledIni, error)) return kInstalledIni;
  throw std::runtime_error("No se encuentra pelprint.ini junto al programa ni en " + std::string(kInstalledIni) +
                           ": indíquelo con -profile INI");
}

void Connect(db::Connection& connection, const std::string& ini_file) {
  const std::optional<platform::IniFile> ini = platform::IniFile::Load(ini_file);
  if (!ini) throw std::runtime_error("No se puede leer el archivo de configuración \"" + ini_file + "\"");
  datamodule::ReadIniConnection(*ini, connection.params());
  connection.Connect();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("No se puede leer el archivo \"" + path + "\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("No se puede leer el archivo \"" + path + "\"");
  return bytes;
}

int Run(const Command& command) {
  const std::string& verb = command.words[0];
  const int type = verb == "list" ? 0 : DocumentType(command.words[1]);
  std::string bytes;
  if (verb == "put") {
    // Checked before the database is asked anything.
    const std::string& file = command.words[3];
    bytes = ReadFile(file);
    try {
      templates::CheckTemplate(bytes, fs::absolute(file).parent_path().string());
    } catch (const std::exception& e) {
      throw std::runtime_error("El motor de informes no puede cargar \"" + file + "\": " + e.what() +
                               "; no se guarda");
    }
  }
  db::Connection connection;
  Connect(connection, IniFile(command));
  if (verb == "list") {
    std::cout << "TIPO\tNOMBRE\tBYTES\tMATRICIAL\tCOPIAS\n";
    for (const templates::StoredTemplate& t : templates::ListTemplates(connection)) {
      std::cout << t.type << '\t' << t.name << '\t' << t.size << '\t' << t.dotmatrix << '\t' << t.copies << '\n';
    }
    return 0;
  }
  const std::string& name = command.words[2];
  const std::string& file = command.words[3];
  if (verb == "get") {
    const std::optional<std::string> stored = templates::ReadTemplate(connection, type, name);
    if (!stored) {
      throw std::runtime_error("No hay plantilla \"" + name + "\" del tipo " + std::to_string(type));
    }
    if (!platform::CreateNewFile(file, *stored)) {
      throw std::runtime_error("El archivo \"" + file + "\" ya existe: no se sobrescribe");
    }
    std::cerr << "pelprint-templates: " << file << ": " << stored->size() << " bytes\n";
    return 0;
  }
  const templates::PutResult result = templates::PutTemplate(
      connection, type, name, bytes, fs::absolute(file).parent_path().string());
  std::cout << "plantilla \"" << name << "\" del tipo " << type << (result.replaced ? " sustituida" : " añadida")
            << " (" << bytes.size() << " bytes)\n";
  if (result.replaced) std::cout << "copia de la anterior: " << result.backup_file << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  try {
    command = ParseCommand(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "pelprint-templates: " << e.what() << "\n" << kUsage;
    return 2;
  }
  try {
    return Run(command);
  } catch (const UsageError& e) {
    std::cerr << "pelprint-templates: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pelprint-templates: " << e.what() << "\n";
    return 1;
  }
}
