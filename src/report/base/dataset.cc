/*
 * Finds a dataset by user name: the first entry matching while ignoring letter case, or null when
 * none does.
 */
#include "report/base/dataset.h"

#include "platform/text_case.h"

namespace report {

DataSet* DataSetList::Find(const std::string& user_name) const {
  for (const auto& [name, dataset] : entries_) {
    if (platform::SameTextIgnoringCase(name, user_name)) return dataset;
  }
  return nullptr;
}

}  // namespace report
