#pragma once

// PLACEHOLDERS for the registry (TPelRegistry) and the settings store
// (TPelSettings): replaced when the registry and the settings store are wired
// into start-up. They stand at the same construction and destruction points
// and do what start-up relies on today, nothing more:
// - the registry is created on DM1's connection and touches no database;
// - the settings store opens a connection of its own with DM1's connection
//   settings and reads the company list, so a run whose database cannot be
//   reached fails at the same step as with the real store.

#include <string>
#include <vector>

#include "db/connection.h"

namespace app {

// Replaced by registry::TPelRegistry.
class RegistryPlaceholder {
 public:
  explicit RegistryPlaceholder(db::Connection& connection) : connection_(connection) {}

 private:
  [[maybe_unused]] db::Connection& connection_;
};

// Replaced by settings::TPelSettings.
class SettingsPlaceholder {
 public:
  // Copies `master`'s settings into its own connection, connects it and
  // reads "SELECT * FROM SISTEMAEMPRESAS ORDER BY EMPRESA". Database errors
  // (a failure to connect included) raise.
  explicit SettingsPlaceholder(const db::Connection& master);
  // Disconnects its own connection.
  ~SettingsPlaceholder() = default;

  const std::vector<std::string>& Databases() const { return databases_; }

 private:
  db::Connection connection_;
  std::vector<std::string> databases_;
};

}  // namespace app
