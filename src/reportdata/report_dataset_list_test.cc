#include "reportdata/report_dataset_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/regional.h"
#include "report/testing/memory_dataset.h"
#include "reportdata/test_fixture.h"

namespace reportdata::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

const std::string kKey = "\\System\\Metadata\\Documents\\Runtime\\8";

// The datasets' user names in list order.
std::vector<std::string> UserNames(const TReportDataSetList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i)->UserName());
  return names;
}

TReportDataset* ByUserName(const TReportDataSetList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Get(i)->UserName() == name) return list.Get(i);
  }
  return nullptr;
}

// The sub-keys come in the registry's listing order, which has no ORDER BY:
// the tests read the order from the list and never assume one.
TEST_F(ReportDataTest, BuildsOneDatasetPerSubKeyRegisteredUnderItsName) {
  WriteMetadata(kKey, {{"Cabecera", "SELECT * FROM ALBARANES WHERE ALBARAN = :ALBARAN"},
                       {"Lineas", "SELECT * FROM LINEAS WHERE ALBARAN = :ALBARAN", "Cabecera"},
                       {"LINEAS", "SELECT * FROM LINEAS"},
                       {"Vacio", nullptr},
                       {"Mi Lista", "SELECT 2 AS DOS FROM RDB$DATABASE"}});
  registry_->OpenKey("\\User", true);
  const std::string current = registry_->CurrentKeyName();
  const int depth = registry_->KeyQueueSize();

  auto list = NewList();
  Mark();
  list->PreparaSQLDocumentos(1, kKey, report_);
  // Cold caches: five key lookups, one listing, two value lookups per
  // sub-key; the sub-keys themselves come from the listing.
  EXPECT_EQ(Sent(), 5 + 1 + 2 * 5);
  EXPECT_EQ(registry_->CurrentKeyName(), current);
  EXPECT_EQ(registry_->KeyQueueSize(), depth);

  ASSERT_EQ(list->Count(), 5);
  EXPECT_THAT(ReportDataSetNames(), ElementsAreArray(UserNames(*list)));
  for (int i = 0; i < list->Count(); ++i) {
    EXPECT_EQ(report_.DataSets().dataset(static_cast<size_t>(i)), &list->Get(i)->frDataSet());
  }
  const TReportDataset* cabecera = ByUserName(*list, "Cabecera");
  ASSERT_NE(cabecera, nullptr);
  EXPECT_EQ(cabecera->Name(), "Cabecera");
  EXPECT_EQ(cabecera->SQL(), "SELECT * FROM ALBARANES WHERE ALBARAN = :ALBARAN");
  EXPECT_EQ(cabecera->MasterSource, "");
  EXPECT_FALSE(cabecera->Linked);
  TReportDataset* lineas = ByUserName(*list, "Lineas");
  ASSERT_NE(lineas, nullptr);
  EXPECT_EQ(lineas->MasterSource, "Cabecera");
  EXPECT_TRUE(lineas->Linked);
  EXPECT_EQ(lineas->frDataSet().master(), &ByUserName(*list, "Cabecera")->frDataSet());
  EXPECT_EQ(lineas->Query().master(), &ByUserName(*list, "Cabecera")->Query());
  // A sub-key without values: an empty statement and no master.
  const TReportDataset* vacio = ByUserName(*list, "Vacio");
  ASSERT_NE(vacio, nullptr);
  EXPECT_EQ(vacio->SQL(), "");
  EXPECT_EQ(vacio->MasterSource, "");
  // Names differing only in letter case: the one listed second takes a
  // suffix; both report links keep their own names.
  const TReportDataset* upper = ByUserName(*list, "LINEAS");
  ASSERT_NE(upper, nullptr);
  const std::vector<std::string> order = UserNames(*list);
  const bool lineas_first = std::find(order.begin(), order.end(), "Lineas") <
                            std::find(order.begin(), order.end(), "LINEAS");
  EXPECT_EQ(lineas->Name(), lineas_first ? "Lineas" : "Lineas1");
  EXPECT_EQ(upper->Name(), lineas_first ? "LINEAS1" : "LINEAS");
  // A name that is no identifier leaves the query unnamed.
  EXPECT_EQ(ByUserName(*list, "Mi Lista")->Name(), "");

  // Building again reads from the caches (only the five values the
  // metadata leaves out are looked up again: the registry remembers no
  // miss) and gives the same names: the freed datasets gave theirs back.
  Mark();
  list->PreparaSQLDocumentos(1, kKey, report_);
  EXPECT_EQ(Sent(), 5);
  EXPECT_EQ(ByUserName(*list, "Cabecera")->Name(), "Cabecera");
  EXPECT_EQ(report_.DataSets().size(), 5u);
  Mark();
  EXPECT_TRUE(list->Open());
  EXPECT_EQ(Sent(), 0);
}

TEST_F(ReportDataTest, EmptyOrUnopenableKeysGiveAnEmptyListAndAnEmptyReportList) {
  WriteMetadata(kKey, {});
  report::MemoryDataSet extra;
  for (const std::string& key : {kKey, std::string("\\System\\Metadata\\Documents\\Runtime\\99"),
                                std::string("System\\Metadata")}) {
    SCOPED_TRACE(key);
    report_.DataSets().Add(&extra, "Extra");
    auto list = NewList();
    list->PreparaSQLDocumentos(1, key, report_);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(report_.DataSets().size(), 0u);
    EXPECT_TRUE(list->Open());
    EXPECT_EQ(registry_->KeyQueueSize(), 0);
  }
  // The missing key was created.
  TPelRegistry reader(*connection_, platform::RegionalFormatsFor("es_ES"));
  EXPECT_TRUE(reader.OpenKey("\\System\\Metadata\\Documents\\Runtime\\99", false));
}

TEST_F(ReportDataTest, ComponentNamesAreUniqueAmongTheListsAlive) {
  auto first = NewList();
  auto second = NewList();
  first->Add(1, "Cabecera");
  struct Case {
    const char* user_name;
    const char* name;
  };
  const Case cases[] = {
      {"Cabecera", "Cabecera1"},  // held by the first list
      {"CABECERA", "CABECERA2"},  // letter case ignored
      {"Cabecera1", "Cabecera11"},
      {"Lineas", "Lineas"},
      {"Mi Lista", ""},  // no identifier: unnamed, however many suffixes
      {"1Lineas", ""},
      {"", ""},
      {"Líneas", "Líneas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_name);
    TReportDataset* ds = second->Add(1, c.user_name);
    EXPECT_EQ(ds->Name(), c.name);
    EXPECT_EQ(ds->UserName(), c.user_name);
  }
  EXPECT_EQ(second->Add(1)->Name(), "");
  EXPECT_EQ(second->Count(), 9);

  first.reset();
  second->Clear();
  EXPECT_EQ(second->Add(1, "Cabecera")->Name(), "Cabecera");
}

// Each case is a key of its own; `masters` gives each dataset's master by
// user name ("" for none).
TEST_F(ReportDataTest, LinksEachDetailToTheMasterItNames) {
  struct Case {
    const char* what;
    std::vector<SubKey> sub_keys;
    std::vector<std::pair<std::string, std::string>> masters;
  };
  const std::vector<Case> cases = {
      {"equal name, letter case ignored",
       {{"Cabecera"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "CABECERA"}},
       {{"Cabecera", ""}, {"Lineas", "Cabecera"}}},
      {"a dataset naming itself is not its own master",
       {{"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Lineas"}},
       {{"Lineas", ""}}},
      {"an unknown master leaves the dataset alone",
       {{"Cabecera"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Nadie"}},
       {{"Cabecera", ""}, {"Lineas", ""}}},
      {"a longer name beginning with the master's",
       {{"CabeceraAlbaran"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cabecera"}},
       {{"CabeceraAlbaran", ""}, {"Lineas", "CabeceraAlbaran"}}},
      {"the beginning compares letter case",
       {{"CabeceraAlbaran"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "cabecera"}},
       {{"CabeceraAlbaran", ""}, {"Lineas", ""}}},
      {"a name holding the detail's own is passed over",
       {{"CabLineas"}, {"CabTotal"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cab"}},
       {{"CabLineas", ""}, {"CabTotal", ""}, {"Lineas", "CabTotal"}}},
      {"an equal name wins over a beginning, whatever the order",
       {{"CabeceraX"}, {"Cabecera"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cabecera"}},
       {{"CabeceraX", ""}, {"Cabecera", ""}, {"Lineas", "Cabecera"}}},
      {"an unnamed detail holds no name to pass over",
       {{"CabeceraAlbaran"}, {"Mis Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cabecera"}},
       {{"CabeceraAlbaran", ""}, {"Mis Lineas", "CabeceraAlbaran"}}},
      {"a detail of a detail",
       {{"Cabecera"},
        {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cabecera"},
        {"Series", "SELECT 1 AS UNO FROM RDB$DATABASE", "Lineas"}},
       {{"Cabecera", ""}, {"Lineas", "Cabecera"}, {"Series", "Lineas"}}},
  };
  int number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string key = "\\System\\Metadata\\Documents\\Runtime\\" + std::to_string(++number);
    WriteMetadata(key, c.sub_keys);
    auto list = NewList();
    list->PreparaSQLDocumentos(1, key, report_);
    ASSERT_EQ(list->Count(), static_cast<int>(c.masters.size()));
    for (const auto& [name, master] : c.masters) {
      SCOPED_TRACE(name);
      TReportDataset* ds = ByUserName(*list, name);
      ASSERT_NE(ds, nullptr);
      if (master.empty()) {
        EXPECT_FALSE(ds->Linked);
        EXPECT_EQ(ds->frDataSet().master(), nullptr);
        EXPECT_EQ(ds->Query().master(), nullptr);
      } else {
        EXPECT_TRUE(ds->Linked);
        EXPECT_EQ(ds->frDataSet().master(), &ByUserName(*list, master)->frDataSet());
        EXPECT_EQ(ds->Query().master(), &ByUserName(*list, master)->Query());
      }
    }
  }
}

TEST_F(ReportDataTest, AmongEqualCandidatesTheFirstListedIsTheMaster) {
  WriteMetadata(kKey, {{"CabA"}, {"CabB"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cab"}});
  auto list = NewList();
  list->PreparaSQLDocumentos(1, kKey, report_);
  const std::vector<std::string> order = UserNames(*list);
  const std::string first = std::find(order.begin(), order.end(), "CabA") <
                                    std::find(order.begin(), order.end(), "CabB")
                                ? "CabA"
                                : "CabB";
  EXPECT_EQ(ByUserName(*list, "Lineas")->frDataSet().master(), &ByUserName(*list, first)->frDataSet());
}

// A master whose name took a suffix because another list alive holds the
// name is still found, by the beginning of its name.
TEST_F(ReportDataTest, AMasterWithASuffixIsFoundByTheBeginningOfItsName) {
  WriteMetadata(kKey, {{"Cabecera"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cabecera"}});
  auto other = NewList();
  other->Add(1, "Cabecera");
  auto list = NewList();
  list->PreparaSQLDocumentos(1, kKey, report_);
  TReportDataset* cabecera = ByUserName(*list, "Cabecera");
  EXPECT_EQ(cabecera->Name(), "Cabecera1");
  EXPECT_TRUE(ByUserName(*list, "Lineas")->Linked);
  EXPECT_EQ(ByUserName(*list, "Lineas")->frDataSet().master(), &cabecera->frDataSet());
  EXPECT_THAT(ReportDataSetNames(), ::testing::UnorderedElementsAre("Cabecera", "Lineas"));
}

// Two datasets naming each other would re-run each other without end.
TEST_F(ReportDataTest, MastersNamingEachOtherAreRefused) {
  WriteMetadata(kKey, {{"Uno", "SELECT 1 AS UNO FROM RDB$DATABASE", "Dos"},
                       {"Dos", "SELECT 2 AS DOS FROM RDB$DATABASE", "Uno"}});
  report::MemoryDataSet extra;
  {
    auto list = NewList();
    std::string message;
    try {
      list->PreparaSQLDocumentos(1, kKey, report_);
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    ASSERT_EQ(list->Count(), 2);
    // The first listed links to the second; the second then closes the circle.
    EXPECT_EQ(message, "Enlace maestro-detalle circular: \"" + list->Get(1)->UserName() +
                           "\" tomaría sus filas de \"" + list->Get(0)->UserName() +
                           "\", que depende de él");
    EXPECT_EQ(registry_->KeyQueueSize(), 0);
    EXPECT_EQ(report_.DataSets().size(), 2u);
    report_.DataSets().Add(&extra, "Extra");
  }
  // Freeing the list took its links out of the report and left the rest.
  EXPECT_THAT(ReportDataSetNames(), ElementsAre("Extra"));
}

// A registry failure in the middle of a build: the saved-key queue has room
// for the metadata key but not for its sub-key.
TEST_F(ReportDataTest, ARegistryFailureClosesTheKeysItOpened) {
  WriteMetadata(kKey, {{"Cabecera"}});
  ASSERT_TRUE(registry_->OpenKey("\\A", true));
  for (int i = 1; i < 255; ++i) ASSERT_TRUE(registry_->OpenKey("\\A", false));
  ASSERT_EQ(registry_->KeyQueueSize(), 255);
  auto list = NewList();
  EXPECT_THAT([&] { list->PreparaSQLDocumentos(1, kKey, report_); },
              ThrowsMessage<std::runtime_error>(StrEq("Registry key queue overflow.")));
  EXPECT_EQ(registry_->KeyQueueSize(), 255);
  EXPECT_EQ(registry_->CurrentKeyName(), "\\A");
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(ReportDataTest, GetRefusesIndexesOutsideTheList) {
  auto list = NewList();
  list->Add(1, "Cabecera");
  for (int index : {-1, 1, 7}) {
    SCOPED_TRACE(index);
    EXPECT_THAT([&] { list->Get(index); },
                ThrowsMessage<std::out_of_range>(
                    StrEq("List index out of bounds (" + std::to_string(index) + ")")));
  }
  EXPECT_THROW(list->Put(1, std::make_unique<TReportDataset>(1, *connection_, names_)),
               std::out_of_range);
  EXPECT_EQ((*list)[0]->Name(), "Cabecera");
}

// Put hands the replaced dataset back; when a master leaves that way and is
// freed, its detail is unlinked and the report no longer holds it. A list
// whose last dataset is a master frees it before its detail.
TEST_F(ReportDataTest, DatasetsLeaveTheReportAndTheirDetailsWhenFreed) {
  WriteMetadata(kKey, {{"Cabecera"}, {"Lineas", "SELECT 1 AS UNO FROM RDB$DATABASE", "Cabecera"}});
  auto list = NewList();
  list->PreparaSQLDocumentos(1, kKey, report_);
  TReportDataset* lineas = ByUserName(*list, "Lineas");
  const int master_index = list->Get(0)->UserName() == "Cabecera" ? 0 : 1;

  std::unique_ptr<TReportDataset> cabecera =
      list->Put(master_index, std::make_unique<TReportDataset>(1, *connection_, names_));
  EXPECT_EQ(cabecera->UserName(), "Cabecera");
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(lineas->frDataSet().master(), &cabecera->frDataSet());  // still linked
  EXPECT_EQ(report_.DataSets().size(), 2u);
  cabecera.reset();
  EXPECT_EQ(lineas->frDataSet().master(), nullptr);
  EXPECT_EQ(lineas->Query().master(), nullptr);
  EXPECT_THAT(ReportDataSetNames(), ElementsAre("Lineas"));
  EXPECT_FALSE(names_.InUse("Cabecera"));

  // Rebuilt with the master moved to the end of the list.
  list->PreparaSQLDocumentos(1, kKey, report_);
  if (list->Get(1)->UserName() != "Cabecera") {
    auto first = list->Put(0, std::make_unique<TReportDataset>(1, *connection_, names_));
    auto second = list->Put(1, std::move(first));
    list->Put(0, std::move(second));
  }
  ASSERT_EQ(list->Get(1)->UserName(), "Cabecera");
  ASSERT_TRUE(list->Get(0)->Linked);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_THAT(ReportDataSetNames(), IsEmpty());
  EXPECT_FALSE(names_.InUse("Cabecera"));
  EXPECT_FALSE(names_.InUse("Lineas"));
}

}  // namespace
}  // namespace reportdata::testing
