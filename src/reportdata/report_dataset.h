#pragma once

// TReportDataset: one dataset of a report, built from a sub-key of the
// report metadata: its query, and the link through which the report prints
// from it.

#include <string>

#include "db/connection.h"
#include "db/query.h"
#include "report/base/dataset.h"
#include "reportdata/component_names.h"
#include "reportdata/query_dataset.h"

class TReportDataset {
 public:
  // The query on `aConnection`, unnamed, and its link to the report, not
  // yet registered with any. aCompany is accepted and not used. `aOwner`
  // keeps the query's component name unique while the dataset lives; both
  // must outlive the dataset.
  TReportDataset(int aCompany, db::Connection& aConnection, reportdata::ComponentNames& aOwner);
  // Removes frDataSet from the report it was registered with, unlinks it
  // from its master and its details, frees it, then the query; gives the
  // component name back. The report must still be alive.
  ~TReportDataset();
  TReportDataset(const TReportDataset&) = delete;
  TReportDataset& operator=(const TReportDataset&) = delete;

  std::string MasterSource;  // the master dataset's name; empty: none
  bool Linked = false;       // set when the master was found and linked

  db::Query& Query() { return fQuery; }
  // The query's component name; empty while unnamed.
  const std::string& Name() const { return fName; }
  // Renames the query. False, with the name unchanged, when the owner
  // refuses the name (another component holds it, or it is no identifier).
  // The empty name is always accepted.
  bool SetName(const std::string& aName);

  // The link the report prints from; its user name is the name the
  // template knows the dataset by. It is also what details attach to (the
  // dataset's data source).
  reportdata::QueryDataSet& frDataSet() { return fDataSet; }
  const std::string& UserName() const { return fDataSet.UserName(); }

  // The query's statement text.
  const std::string& SQL() const { return fQuery.sql(); }
  void SetSQL(const std::string& aSQL) { fQuery.SetSql(aSQL); }

  // Adds frDataSet to `aList` under its user name and remembers the list,
  // so that the dataset can take itself out again. A dataset is registered
  // with one list at a time: registering again moves it.
  void RegisterWith(report::DataSetList& aList);
  // Takes frDataSet out of the list it was registered with, if any.
  void Unregister();

 private:
  reportdata::ComponentNames& fOwner;
  std::string fName;
  db::Query fQuery;
  reportdata::QueryDataSet fDataSet;  // after fQuery: freed before it
  report::DataSetList* fRegisteredIn = nullptr;
};
