#include "report/base/dataset.h"

#include <strings.h>

namespace report {

DataSet* DataSetList::Find(const std::string& user_name) const {
  for (const auto& [name, dataset] : entries_) {
    if (name.size() == user_name.size() && strcasecmp(name.c_str(), user_name.c_str()) == 0)
      return dataset;
  }
  return nullptr;
}

}  // namespace report
