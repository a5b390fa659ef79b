/*
 * Builds the settings-store placeholder. It connects on its own copy of the master connection's
 * settings and collects each company name in EMPRESA order.
 */
#include "app/placeholders.h"

#include "db/query.h"

namespace app {

SettingsPlaceholder::SettingsPlaceholder(const db::Connection& master) : connection_(master.params()) {
  connection_.Connect();
  db::Query query(connection_);
  query.SetSql("SELECT * FROM SISTEMAEMPRESAS ORDER BY EMPRESA");
  query.Open();
  for (; !query.Eof(); query.Next()) databases_.push_back(query.FieldByName("EMPRESA").AsString());
}

}  // namespace app
