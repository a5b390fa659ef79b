#pragma once

// The names of the report datasets' query components alive in the program,
// the role the application object plays as their component owner: a
// component name is unique among them, letter case ignored.

#include <set>
#include <string>

namespace reportdata {

class ComponentNames {
 public:
  // Takes `name` for a component. False when another component holds it
  // (ASCII letter case ignored) or when it can never be a component name:
  // not an identifier (a letter or "_", then letters, digits or "_"; bytes
  // of non-ASCII UTF-8 characters count as letters). The empty name is
  // always accepted and never held.
  bool Claim(const std::string& name);
  // Gives `name` back; harmless for a name not held or empty.
  void Release(const std::string& name);
  bool InUse(const std::string& name) const;

  static bool IsValidName(const std::string& name);

 private:
  std::set<std::string> names_;  // upper-cased
};

}  // namespace reportdata
