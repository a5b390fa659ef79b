/*
 * Keeps the set of component names in use, stored upper-cased so that Claim, Release and InUse
 * compare names ignoring ASCII case; Claim also rejects anything that is not an identifier.
 */
#include "reportdata/component_names.h"

namespace reportdata {
namespace {

std::string Folded(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) {
    // Only a to z change, and bytes of non-ASCII characters are left alone, so "ñ" and "Ñ" stay
    // different names.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

}  // namespace

bool ComponentNames::IsValidName(const std::string& name) {
  if (name.empty() || !IsLetter(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name) {
    if (!IsLetter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool ComponentNames::Claim(const std::string& name) {
  if (name.empty()) return true;
  if (!IsValidName(name)) return false;
  return names_.insert(Folded(name)).second;
}

void ComponentNames::Release(const std::string& name) {
  if (!name.empty()) names_.erase(Folded(name));
}

bool ComponentNames::InUse(const std::string& name) const {
  return !name.empty() && names_.count(Folded(name)) > 0;
}

}  // namespace reportdata
