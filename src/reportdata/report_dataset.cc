/*
 * Keeps a dataset's component name claimed from the owner while it lives, and remembers which
 * report list holds its link, so the destructor can remove the link before the dataset is freed.
 */
#include "reportdata/report_dataset.h"

TReportDataset::TReportDataset(int /*aCompany*/, db::Connection& aConnection,
                               reportdata::ComponentNames& aOwner)
    : fOwner(aOwner), fQuery(aConnection), fDataSet(fQuery) {}

TReportDataset::~TReportDataset() {
  Unregister();
  fOwner.Release(fName);
}

bool TReportDataset::SetName(const std::string& aName) {
  if (aName == fName) return true;
  fOwner.Release(fName);
  if (fOwner.Claim(aName)) {
    fName = aName;
    return true;
  }
  fOwner.Claim(fName);  // just given back: it is free
  return false;
}

void TReportDataset::RegisterWith(report::DataSetList& aList) {
  // Drops any earlier registration first, so the dataset sits in one list at a time.
  Unregister();
  aList.Add(&fDataSet, fDataSet.UserName());
  fRegisteredIn = &aList;
}

void TReportDataset::Unregister() {
  if (fRegisteredIn == nullptr) return;
  fRegisteredIn->Remove(&fDataSet);
  fRegisteredIn = nullptr;
}
