#include "app/batch.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "app/pel_helpers.h"
#include "platform/codepage.h"
#include "platform/run_stop.h"
#include "platform/text_case.h"

namespace app {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result line of a document whose run ended in an error.
// Through the stop's lock, as every result line: none follows a stop.
void WriteFailureResultLine() {
  platform::run_stop::Publish([] {
    std::fwrite("1\r\n", 1, 3, stdout);
    std::fflush(stdout);
    platform::run_stop::KeepFiles();
  });
}

// One document of the batch: its arguments are `common` followed by the
// line's own. Returns false when an error ended it.
bool RunDocument(const std::vector<std::string>& common, const std::string& line) {
  std::string failure;
  try {
    std::vector<std::string> arguments = common;
    for (const std::string& word : SplitBatchLine(line)) arguments.push_back(platform::Utf8OrCp1252(word));
    PelHelpers::StartDocument(arguments);
    PelHelpers::MainRun();
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Error desconocido";
  }
  PelHelpers::ReportError(failure);
  // Whatever the log switch says, as a single run's failure line.
  try {
    if (PelHelpers::DM1) datamodule::AppendRunLogLine(PelHelpers::DM1->logfile_name, failure);
  } catch (...) {
  }
  WriteFailureResultLine();
  return false;
}

}  // namespace

std::vector<std::string> SplitBatchLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  size_t i = 0;
  auto end_word = [&] {
    if (in_word && !word.empty()) words.push_back(word);
    word.clear();
    in_word = false;
  };
  while (i < line.size()) {
    const char c = line[i];
    if (IsBlank(c)) {
      end_word();
      ++i;
    } else if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) {
        throw BatchLineError("Línea del lote no válida: falta la comilla simple de cierre");
      }
      word.append(line.substr(i + 1, close - i - 1));
      in_word = true;
      i = close + 1;
    } else if (c == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) throw BatchLineError("Línea del lote no válida: falta la comilla doble de cierre");
        const char d = line[i];
        if (d == '"') break;
        if (d == '\\' && i + 1 < line.size() && std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos) {
          word.push_back(line[i + 1]);
          i += 2;
        } else {
          word.push_back(d);
          ++i;
        }
      }
      in_word = true;
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) throw BatchLineError("Línea del lote no válida: termina en una barra invertida");
      word.push_back(line[i + 1]);
      in_word = true;
      i += 2;
    } else {
      word.push_back(c);
      in_word = true;
      ++i;
    }
  }
  end_word();
  return words;
}

bool IsBatchLineSkipped(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i == line.size() || line[i] == '#';
}

std::optional<std::string> BatchFileArgument(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (platform::AsciiLower(arguments[i]) == "-lotedocumentos") return i + 1 < arguments.size() ? arguments[i + 1] : "";
  }
  return std::nullopt;
}

int RunBatch(const std::vector<std::string>& arguments) {
  const std::string file = BatchFileArgument(arguments).value_or("");
  std::vector<std::string> common;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0 && platform::AsciiLower(arguments[i]) == "-lotedocumentos") {
      ++i;  // and its file
      continue;
    }
    common.push_back(arguments[i]);
  }
  std::ifstream file_stream;
  if (file != "-") {
    if (!file.empty()) file_stream.open(file, std::ios::binary);
    if (!file_stream.is_open()) {
      PelHelpers::ReportError("No se pudo leer el lote \"" + file + "\"");
      return 1;
    }
  }
  std::istream& in = file == "-" ? std::cin : file_stream;

  std::string failure;
  try {
    PelHelpers::StartUp(common);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Error desconocido";
  }
  if (!failure.empty()) {
    PelHelpers::ReportError(failure);
    PelHelpers::ShutDown();
    PelHelpers::LogRunFailure(failure);
    return 1;
  }
  // The program's own "-log" decides the shut-down's lines; each document's
  // own line may switch logging on for that document.
  const bool log_switch = PelHelpers::LogEnabled;
  bool every_document_ran = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsBatchLineSkipped(line)) continue;
    every_document_ran = RunDocument(common, line) && every_document_ran;
  }
  // Every document is out: from here a stop only ends the process.
  platform::run_stop::Publish([] {}, true);
  PelHelpers::LogEnabled = log_switch;
  PelHelpers::ShutDown();
  return every_document_ran ? 0 : 1;
}

}  // namespace app
