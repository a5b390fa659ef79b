/*
 * Builds a report's datasets from registry metadata: PreparaSQLDocumentos clears the report's list
 * and this one, opens the metadata key and each sub-key under KeyCloser guards, adds and registers
 * one dataset per sub-key, then LinkMasters joins details to masters. Open and TemplateQueries
 * share one snapshot, created by whichever runs first. Clear unregisters and unlinks every dataset
 * before the vector frees them.
 */
#include "reportdata/report_dataset_list.h"

#include <stdexcept>

namespace {

// Equality ignoring case for a–z only; every other byte must match exactly, so "Cabecera" matches
// "CABECERA", but strings of different length never match.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Closes the registry key opened before it, on every path.
class KeyCloser {
 public:
  explicit KeyCloser(TPelRegistry& registry) : registry_(registry) {}
  // Destructors are noexcept, so an escaping error would call std::terminate, including during
  // unwinding from a registry failure.
  ~KeyCloser() {
    try {
      registry_.CloseKey();
    } catch (...) {
      // Paired with a successful OpenKey, CloseKey has a key to restore.
    }
  }
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;

 private:
  TPelRegistry& registry_;
};

}  // namespace

TReportDataSetList::TReportDataSetList(db::Connection& aConnection, TPelRegistry& aRegistry,
                                       reportdata::ComponentNames& aOwner)
    : fConnection(aConnection), fRegistry(aRegistry), fOwner(aOwner) {}

TReportDataSetList::~TReportDataSetList() {
  // The source was given fSnapshot.get(), and callers may keep the shared pointer after the list
  // is gone, while the snapshot dies with the list.
  if (fTemplateQueries) fTemplateQueries->Detach();
  Clear();
}

std::shared_ptr<report::QuerySource> TReportDataSetList::TemplateQueries() {
  if (!fSnapshot) fSnapshot = std::make_unique<db::ReadSnapshot>(fConnection);
  if (!fTemplateQueries) fTemplateQueries = std::make_shared<reportdata::TemplateQuerySource>(fConnection, fSnapshot.get());
  return fTemplateQueries;
}

void TReportDataSetList::Clear() {
  for (const auto& ds : FDatasetList) ds->Unregister();
  // A master may be freed before its detail: no detail keeps a link to it.
  for (const auto& ds : FDatasetList) ds->frDataSet().SetMaster(nullptr);
  while (!FDatasetList.empty()) FDatasetList.pop_back();
}

bool TReportDataSetList::Open() {
  if (FDatasetList.empty()) return true;
  if (!fSnapshot) fSnapshot = std::make_unique<db::ReadSnapshot>(fConnection);
  // Every query gets the same snapshot, so a later Open also covers datasets added since.
  for (const auto& ds : FDatasetList) ds->Query().SetSnapshot(fSnapshot.get());
  return true;
}

TReportDataset* TReportDataSetList::Add(int aCompany) {
  FDatasetList.push_back(std::make_unique<TReportDataset>(aCompany, fConnection, fOwner));
  return FDatasetList.back().get();
}

TReportDataset* TReportDataSetList::Add(int aCompany, const std::string& UserName) {
  auto ds = std::make_unique<TReportDataset>(aCompany, fConnection, fOwner);
  if (reportdata::ComponentNames::IsValidName(UserName)) {
    if (!ds->SetName(UserName)) {
      // Tries UserName1, UserName2 and so on; with "Cabecera" and "Cabecera1" held, the query
      // becomes "Cabecera2".
      for (int suffix = 1; !ds->SetName(UserName + std::to_string(suffix)); ++suffix) {
      }
    }
  }
  ds->frDataSet().SetUserName(UserName);
  FDatasetList.push_back(std::move(ds));
  return FDatasetList.back().get();
}

TReportDataset* TReportDataSetList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  }
  return FDatasetList[static_cast<size_t>(Index)].get();
}

std::unique_ptr<TReportDataset> TReportDataSetList::Put(int Index, std::unique_ptr<TReportDataset> Item) {
  Get(Index);
  if (!Item) throw std::invalid_argument("a dataset list holds no empty entries");
  // Item now holds the old dataset, handed back still registered and linked.
  std::swap(FDatasetList[static_cast<size_t>(Index)], Item);
  return Item;
}

void TReportDataSetList::PreparaSQLDocumentos(int aCompany, const std::string& Register_Key,
                                              report::Report& aReporte) {
  // The report forgets every dataset before any of ours is freed.
  aReporte.DataSets().Clear();
  Clear();
  std::vector<std::string> names;
  // KeyCloser is made only after OpenKey succeeds, so each CloseKey pairs with a real open.
  if (!fRegistry.OpenKey(Register_Key, true, "", cmPersistent)) return;
  KeyCloser close_key(fRegistry);
  fRegistry.GetKeyNames(names);
  for (const std::string& name : names) {
    if (!fRegistry.OpenKey(Register_Key + "\\" + name, true, "", cmPersistent)) continue;
    KeyCloser close_sub_key(fRegistry);
    // The dataset is added before its values are read, so a throwing read leaves it in the list.
    TReportDataset* ds = Add(aCompany, name);
    ds->MasterSource = fRegistry.ReadString("MasterSource");
    ds->SetSQL(fRegistry.ReadString("SQL"));
    ds->RegisterWith(aReporte.DataSets());
  }
  // Runs after every dataset exists, so a master listed after its detail is still found.
  LinkMasters();
}

void TReportDataSetList::Link(TReportDataset& aDetail, TReportDataset& aMaster) {
  // E.g. Uno names Dos and Dos names Uno: Uno links to Dos first, then linking Dos to Uno finds
  // Uno depending on Dos and throws.
  if (aMaster.frDataSet().DependsOn(&aDetail.frDataSet())) {
    throw std::runtime_error("Enlace maestro-detalle circular: \"" + aDetail.UserName() +
                             "\" tomaría sus filas de \"" + aMaster.UserName() +
                             "\", que depende de él");
  }
  aDetail.frDataSet().SetMaster(&aMaster.frDataSet());
  aDetail.Linked = true;
}

void TReportDataSetList::LinkMasters() {
  // First pass: a component name equal to the master's name.
  for (const auto& detail : FDatasetList) {
    if (detail->MasterSource.empty() || detail->Linked) continue;
    for (const auto& candidate : FDatasetList) {
      if (candidate == detail || !SameText(candidate->Name(), detail->MasterSource)) continue;
      Link(*detail, *candidate);
      break;
    }
  }
  // Second pass: a component name that begins with the master's name (a
  // master whose name took a numeric suffix) and does not contain the
  // detail's own name. An unnamed detail's name is contained nowhere.
  for (const auto& detail : FDatasetList) {
    if (detail->MasterSource.empty() || detail->Linked) continue;
    const std::string& own = detail->Name();
    for (const auto& candidate : FDatasetList) {
      if (candidate == detail || !candidate->Name().starts_with(detail->MasterSource)) continue;
      // E.g. detail "Lineas" with master "Cab": "CabLineas" is skipped and "CabTotal" taken; this
      // pass runs after the exact one, so an equal name wins whatever the order.
      if (!own.empty() && candidate->Name().find(own) != std::string::npos) continue;
      Link(*detail, *candidate);
      break;
    }
  }
}
