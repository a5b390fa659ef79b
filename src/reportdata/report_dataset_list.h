#pragma once

// TReportDataSetList: the datasets of one report, built from the report
// metadata kept in the registry. Under a key such as
// "\System\Metadata\Documents\Runtime\8" each sub-key is one dataset: the
// sub-key's name is the name the template knows it by, its string value
// "SQL" the query's statement (parameters written :NAME) and its string
// value "MasterSource" the name of the dataset whose current row drives it.
//
// Use: create the list, PreparaSQLDocumentos, find datasets with Count and
// Get by their query's component name, change statements and parameters,
// Open, prepare and export the report, then free the list. The report must
// outlive the list: every link the list added to the report is taken out of
// the report before the dataset behind it is freed, on every path. Export
// before freeing the list: exporting reads the datasets of the preparation
// again, and the report's prepared pages keep pointers to them.

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "registry/pel_registry.h"
#include "report/report.h"
#include "reportdata/component_names.h"
#include "reportdata/report_dataset.h"
#include "reportdata/template_query_source.h"

class TReportDataSetList {
 public:
  // An empty list whose datasets run on `aConnection`, read their metadata
  // through `aRegistry` and take their component names from `aOwner` (one
  // for the whole program, so that names are unique among all the lists
  // alive). All three must outlive the list.
  TReportDataSetList(db::Connection& aConnection, TPelRegistry& aRegistry,
                     reportdata::ComponentNames& aOwner);
  ~TReportDataSetList();  // Clear
  TReportDataSetList(const TReportDataSetList&) = delete;
  TReportDataSetList& operator=(const TReportDataSetList&) = delete;

  // Takes every dataset out of the report it was registered with, unlinks
  // every detail from its master, then frees the datasets from the last to
  // the first and empties the list.
  void Clear();

  // A new dataset, appended and returned (the list owns it). Its query
  // stays unnamed.
  TReportDataset* Add(int aCompany);
  // A new dataset whose query is named UserName, or, when another
  // component holds that name (letter case ignored), UserName followed by
  // 1, 2... until one is free. A name that can never be a component name
  // (no identifier: a blank, a leading digit) leaves the query unnamed. The
  // report link takes UserName as it is.
  TReportDataset* Add(int aCompany, const std::string& UserName);

  int Count() const { return static_cast<int>(FDatasetList.size()); }
  // The dataset at Index (0-based). Outside 0..Count-1 throws
  // std::out_of_range "List index out of bounds (Index)".
  TReportDataset* Get(int Index) const;
  TReportDataset* operator[](int Index) const { return Get(Index); }
  // Puts Item at Index and hands the dataset that was there back to the
  // caller, still linked and registered as it was (its destructor unlinks
  // it). Index as for Get; a null Item throws std::invalid_argument.
  std::unique_ptr<TReportDataset> Put(int Index, std::unique_ptr<TReportDataset> Item);

  // Begins the document's one read of the database and returns true: every
  // dataset of the list runs its statements, each time the report opens
  // them, inside one read-only snapshot that began here (db::ReadSnapshot),
  // so all the passes of a preparation and the export see the same rows
  // whatever other transactions commit meanwhile. The snapshot ends when the
  // list is freed; calling Open again only takes in datasets added since.
  // The queries still run when the report opens them. An empty list starts
  // nothing. Throws db::Error when the transaction cannot begin.
  bool Open();

  // Empties aReporte's dataset list and this list, then builds one dataset
  // per sub-key of Register_Key, in the order the registry lists them,
  // registers each with aReporte under the sub-key's name, and links every
  // dataset with a MasterSource to its master: first to another dataset
  // whose component name equals MasterSource (letter case ignored), else to
  // the first other one whose component name begins with MasterSource and
  // does not contain the dataset's own component name (both with letter
  // case). A key that cannot be opened leaves the list empty; a master that
  // is not found leaves the dataset unlinked. Keys are opened with creation
  // allowed (a missing key is created, empty) and closed again on every
  // path. Throws what the registry throws, and std::runtime_error
  // "Enlace maestro-detalle circular: ..." when the masters named would
  // form a circle (the queries would re-run each other without end); the
  // datasets built until then stay in the list. aCompany is passed to Add
  // and has no other effect.
  void PreparaSQLDocumentos(int aCompany, const std::string& Register_Key, report::Report& aReporte);

  // The source a template's own query components run from (see
  // report::Report::SetQuerySource): the list's connection, inside the
  // document's snapshot, which it begins when Open has not (an empty list
  // whose template selects its own rows). Freeing the list detaches it: its
  // statements fail after that. Throws db::Error when the transaction
  // cannot begin.
  std::shared_ptr<report::QuerySource> TemplateQueries();

 private:
  void Link(TReportDataset& aDetail, TReportDataset& aMaster);
  void LinkMasters();

  db::Connection& fConnection;
  TPelRegistry& fRegistry;
  reportdata::ComponentNames& fOwner;
  std::unique_ptr<db::ReadSnapshot> fSnapshot;  // from Open on; outlives the datasets
  std::vector<std::unique_ptr<TReportDataset>> FDatasetList;
  std::shared_ptr<reportdata::TemplateQuerySource> fTemplateQueries;
};
