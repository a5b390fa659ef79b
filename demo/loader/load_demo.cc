// pelprint-demo-load: stores the demo's report templates and report metadata
// in a database built from sql/schema.sql.
//
//   pelprint-demo-load DATABASE DEMO_DIR
//
// DEMO_DIR/templates/templates.tsv lists one template a line (tab-separated):
// document type, template name, DOTMATRIX, COPIAS, file (relative to the
// list), description. A file name ending in ".gz" is compressed with gzip
// before it is stored, as the suite stores some of its templates. Each
// template goes into SISTEMACFGDOCUMENTOS, replacing a row of the same type
// and name.
//
// DEMO_DIR/metadata/<type>-<name>.sql holds the datasets of one document
// type, each introduced by a line "-- @dataset NAME" or
// "-- @dataset NAME master=MASTER"; the lines up to the next such line are
// its statement. They are written through the registry to
// "\System\Metadata\Documents\Runtime\<type>\NAME", values "SQL" and
// "MasterSource", in file order. Lines before the first dataset are comments.
//
// Prints how much it stored; exits 1 with a message on any error.

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.pop_back();
  return text;
}

// gzip without a file name or time stamp, so the same template gives the
// same bytes.
std::string Gzip(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib: cannot start compressing");
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) throw std::runtime_error("zlib: cannot compress");
  out.resize(stream.total_out);
  return out;
}

void LoadTemplates(db::Connection& connection, const fs::path& list) {
  std::istringstream lines(ReadFile(list));
  std::string line;
  db::Query insert(connection);
  insert.SetSql(
      "UPDATE OR INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DESCRIPCION, DISENYO, DOTMATRIX, COPIAS) "
      "VALUES (:TIPODOC, :NOMBRE, :DESCRIPCION, :DISENYO, :DOTMATRIX, :COPIAS) MATCHING (TIPODOC, NOMBRE)");
  int count = 0;
  while (std::getline(lines, line)) {
    line = TrimRight(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() != 6) throw std::runtime_error(list.string() + ": expected 6 fields in: " + line);
    fs::path file = list.parent_path() / f[4];
    std::string bytes;
    if (file.extension() == ".gz") {
      bytes = Gzip(ReadFile(fs::path(file).replace_extension("")));
    } else {
      bytes = ReadFile(file);
    }
    insert.SetInteger("TIPODOC", std::stoi(f[0]));
    insert.SetString("NOMBRE", f[1]);
    insert.SetInteger("DOTMATRIX", std::stoi(f[2]));
    insert.SetInteger("COPIAS", std::stoi(f[3]));
    insert.SetString("DESCRIPCION", f[5]);
    insert.SetBytes("DISENYO", bytes);
    insert.Execute();
    ++count;
  }
  std::cout << count << " templates stored\n";
}

struct Dataset {
  std::string name;
  std::string master;
  std::string sql;
};

std::vector<Dataset> ReadMetadata(const fs::path& file) {
  std::vector<Dataset> datasets;
  std::istringstream lines(ReadFile(file));
  std::string line;
  const std::string marker = "-- @dataset ";
  while (std::getline(lines, line)) {
    if (line.rfind(marker, 0) == 0) {
      std::vector<std::string> words = Split(TrimRight(line.substr(marker.size())), ' ');
      words.erase(std::remove(words.begin(), words.end(), ""), words.end());
      if (words.empty()) throw std::runtime_error(file.string() + ": dataset without a name");
      Dataset dataset{words[0], "", ""};
      for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].rfind("master=", 0) != 0)
          throw std::runtime_error(file.string() + ": unknown word \"" + words[i] + "\"");
        dataset.master = words[i].substr(7);
      }
      datasets.push_back(dataset);
    } else if (!datasets.empty()) {
      datasets.back().sql += line + "\n";
    }
  }
  for (Dataset& dataset : datasets) {
    dataset.sql = TrimRight(dataset.sql);
    if (!dataset.sql.empty() && dataset.sql.back() == ';') dataset.sql.pop_back();
    if (dataset.sql.empty()) throw std::runtime_error(file.string() + ": dataset " + dataset.name + " has no statement");
  }
  return datasets;
}

void LoadMetadata(db::Connection& connection, const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // Only texts are written: the formats matter to no value of the metadata.
  TPelRegistry registry(connection, platform::RegionalFormatsFromEnvironment());
  int datasets = 0;
  for (const fs::path& file : files) {
    std::string stem = file.stem().string();
    int type = std::stoi(stem.substr(0, stem.find('-')));
    std::string key = "\\System\\Metadata\\Documents\\Runtime\\" + std::to_string(type);
    for (const Dataset& dataset : ReadMetadata(file)) {
      if (!registry.OpenKey(key + "\\" + dataset.name, true))
        throw std::runtime_error("cannot open registry key " + key + "\\" + dataset.name);
      registry.WriteString("SQL", dataset.sql);
      registry.WriteString("MasterSource", dataset.master);
      registry.CloseKey();
      ++datasets;
    }
  }
  std::cout << datasets << " datasets of " << files.size() << " document types stored in the registry\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pelprint-demo-load DATABASE DEMO_DIR\n";
    return 2;
  }
  try {
    db::ConnectionParams params;
    params.database = argv[1];
    params.user = "SYSDBA";
    db::Connection connection(params);
    connection.Connect();
    fs::path demo = argv[2];
    LoadTemplates(connection, demo / "templates" / "templates.tsv");
    LoadMetadata(connection, demo / "metadata");
    connection.Disconnect();
  } catch (const std::exception& e) {
    std::cerr << "pelprint-demo-load: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
