/*
 * Makes a test trigger leave a committed mark whenever one chosen attachment inserts into a table,
 * and polls for that mark, so a test learns the insert has started.
 */
#include "db/testing/insert_signal.h"

#include <stdexcept>
#include <thread>

#include "db/query.h"

namespace db::testing {
namespace {

void Run(Connection& connection, const std::string& sql) {
  Query query(connection);
  query.SetSql(sql);
  query.Execute();
}

}  // namespace

// The attachment id is formatted into the trigger, so only that attachment leaves marks; the
// autonomous transaction commits each mark even while the insert waits.
InsertSignal::InsertSignal(Connection& admin, const std::string& table, int64_t attachment_id)
    : admin_(admin) {
  Run(admin_, "CREATE TABLE TEST_INSERT_SIGNAL (N INTEGER)");
  Run(admin_, "CREATE TRIGGER TEST_INSERT_SIGNAL_BI FOR " + table +
                  " BEFORE INSERT AS BEGIN IF (CURRENT_CONNECTION = " +
                  std::to_string(attachment_id) +
                  ") THEN IN AUTONOMOUS TRANSACTION DO INSERT INTO TEST_INSERT_SIGNAL VALUES (1); "
                  "END");
}

// Checks about every 2 ms; the deadline is tested only after a look.
void InsertSignal::Wait(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Query marks(admin_);
  marks.SetSql("SELECT COUNT(*) AS N FROM TEST_INSERT_SIGNAL");
  for (;;) {
    // Each look runs in a transaction of its own, so it sees new commits.
    marks.Open();
    const bool marked = marks.FieldByName("N").AsInteger() > 0;
    marks.Close();
    if (marked) return;
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the other attachment never inserted its row");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a pause between looks
  }
}

// Reads CURRENT_CONNECTION from the single row of RDB$DATABASE.
int64_t InsertSignal::AttachmentId(Connection& connection) {
  Query query(connection);
  query.SetSql("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
  query.Open();
  return query.FieldByName("ID").AsInteger();
}

}  // namespace db::testing
