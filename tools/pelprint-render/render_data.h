#pragma once

// The rows pelprint-render prints from: read from a JSON file, or made up
// for every dataset and field a template names, so that a template can be
// checked without its database.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/base/query_source.h"
#include "report/testing/memory_dataset.h"
#include "report/template/model.h"

namespace render {

struct NamedDataSet {
  std::string name;  // the user name bands refer to
  std::unique_ptr<report::MemoryDataSet> dataset;
};

// Reads a data file: an object whose members are datasets, each an array of
// row objects, or an object {"rows": [...], "master": "Cabecera",
// "link": {"MASTER_FIELD": "DETAIL_FIELD"}} for a detail of another
// dataset. Numbers, strings, booleans and null keep their type; strings
// written as ISO dates ("2024-01-31", "2024-01-31T10:20:30") become dates.
// Throws std::runtime_error naming the file or the dataset at fault, and
// for nesting deeper than kMaxJsonDepth ('El conjunto de datos "Lineas"
// anida más de 64 niveles').
std::vector<NamedDataSet> ReadJsonData(const std::string& json_text);

// A stand-in value for a field a barcode of `bar_type` prints on synthetic
// row `row`: one its symbology encodes (digits of the right length for EAN
// and UPC, pairs of digits for Code 128 C), so that the code drawn is real.
std::string BarcodeStandIn(const std::string& bar_type, int row);

// The most made-up rows a dataset may have (pelprint-render --rows):
// enough to fill thousands of pages, and memory stays within a few
// hundred MB.
constexpr int kMaxSyntheticRows = 100000;

// The deepest nesting of arrays and objects a data file may have: rows sit
// two or three levels deep. A deeper file is refused before its values are
// built.
constexpr int kMaxJsonDepth = 64;

// Datasets for every dataset and field `model` names (bands' and views'
// DataSetName and DataField, `DS."Field"` references in texts, conditions,
// filters and the script), with `rows` rows each. Values follow what uses
// the field: numbers under a numeric display format or with a numeric-
// sounding name, dates under a date format or with a date-sounding name,
// text otherwise; a field a barcode prints gets BarcodeStandIn values.
// `rows` is at most kMaxSyntheticRows. `dataset_rows` gives some datasets
// (by name, letter case of A to Z aside) a count of their own; a name the
// template does not use throws std::runtime_error listing the ones it uses
// ('La plantilla no usa el conjunto de datos "Lineaz" (--rows); usa:
// Cabecera, Lineas').
std::vector<NamedDataSet> SyntheticData(const report::ReportModel& model, int rows,
                                        const std::map<std::string, int>& dataset_rows = {});

// The rows a template's own query components print from when the rows
// come from a data file or are made up: each query gets the rows of the
// dataset of `data` called as the component (letter case ignored),
// whatever its statement and parameters say; none when `data` has no such
// dataset. `data` must outlive the source. (A connection's source runs the
// statements instead: reportdata::TemplateQuerySource.)
std::shared_ptr<report::QuerySource> DataQuerySource(const std::vector<NamedDataSet>& data);

}  // namespace render
