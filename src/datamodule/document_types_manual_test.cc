// The manual page pelprint(1) lists the document types in tables; they must
// say what the program's catalogue says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datamodule/document_types.h"

namespace datamodule {
namespace {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// The text of a table cell as the page shows it: the escapes for a minus and
// a blank written out, font changes dropped.
std::string CellText(const std::string& cell) {
  std::string text;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != '\\' || i + 1 == cell.size()) {
      text += cell[i];
    } else if (cell[i + 1] == 'f' && i + 2 < cell.size()) {
      i += 2;
    } else {
      text += cell[++i];
    }
  }
  return text;
}

// The data rows of every table (tbl) in the section `section`, without the
// heading row and the rules. A text block (T{ ... T}) is one cell, its lines
// joined by blanks.
std::vector<Table> TablesOfSection(const std::string& page, const std::string& section) {
  std::istringstream in(page);
  std::string line;
  bool in_section = false, in_table = false, in_format = false, in_block = false;
  std::vector<Table> tables;
  Row row;
  std::string cell;
  auto end_cell = [&] {
    row.push_back(CellText(cell));
    cell.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) in_section = line == ".SH " + section;
    if (!in_section) continue;
    if (line == ".TS") {
      in_table = in_format = true;
      tables.emplace_back();
      continue;
    }
    if (!in_table) continue;
    if (in_format) {
      in_format = line.empty() || line.back() != '.';
      continue;
    }
    if (in_block) {
      if (line.rfind("T}", 0) != 0) {
        cell += (cell.empty() ? "" : " ") + line;
        continue;
      }
      in_block = false;
      line = line.substr(2);
      if (!line.empty() && line[0] == ';') {
        end_cell();
        line = line.substr(1);
      }
    } else if (line == ".TE") {
      in_table = false;
      continue;
    } else if (line == "_") {
      continue;
    }
    for (size_t from = 0;;) {
      const size_t tab = line.find(';', from);
      cell += line.substr(from, tab - from);
      if (tab == std::string::npos) break;
      end_cell();
      from = tab + 1;
    }
    if (cell == "T{") {
      cell.clear();
      in_block = true;
      continue;
    }
    if (!cell.empty() || !row.empty()) end_cell();
    if (tables.back().empty() && !row.empty() && row[0] != "Number" && row[0] != "Name") {
      ADD_FAILURE() << "a table without its heading row: " << line;
    }
    tables.back().push_back(row);
    row.clear();
  }
  for (Table& table : tables) {
    if (!table.empty()) table.erase(table.begin());  // the heading row
  }
  return tables;
}

std::string Parameters(const PrintableDocumentType& type) {
  std::string text;
  for (const KeyParameter& parameter : type.key_parameters) {
    if (!text.empty()) text += ", ";
    text += parameter.name;
    if (parameter.integer) text += " (n)";
  }
  return text;
}

TEST(DocumentTypesManualTest, TablesOfThePageMatchTheCatalogue) {
  std::ifstream file(PELPRINT_SOURCE_DIR "/man/pelprint.1");
  ASSERT_TRUE(file) << "man/pelprint.1 not found";
  std::stringstream page;
  page << file.rdbuf();
  const std::vector<Table> tables = TablesOfSection(page.str(), "DOCUMENT TYPES");
  ASSERT_EQ(tables.size(), 3u) << "types with their parameters, report names, types without output";

  Table printable, report_names, unsupported;
  for (const PrintableDocumentType& type : PrintableDocumentTypes()) {
    printable.push_back({std::to_string(type.number), type.name, Parameters(type)});
    report_names.push_back({type.name});
  }
  for (const KnownDocumentType& type : UnsupportedDocumentTypes()) {
    unsupported.push_back({std::to_string(type.number), type.name});
  }
  EXPECT_EQ(tables[0], printable);
  // The report name column is the output routines' own; the names must be the
  // catalogue's, in its order.
  Table named;
  for (const Row& row : tables[1]) {
    EXPECT_EQ(row.size(), 2u) << row[0];
    named.push_back({row[0]});
  }
  EXPECT_EQ(named, report_names);
  EXPECT_EQ(tables[2], unsupported);
}

}  // namespace
}  // namespace datamodule
