#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "db/connection.h"

namespace db::testing {

// Orders two transactions without guessing at times: a test trigger makes
// every row that one attachment inserts into `table` leave a mark committed
// in an autonomous transaction, before the row meets the table's unique
// keys. Once Wait() returns, that attachment's insert has been sent and has
// got past every read its statement made before it; a row that another
// transaction holds uncommitted then makes it wait or fail on the key.
class InsertSignal {
 public:
  // Creates the mark table and the trigger through `admin` (DDL, committed).
  // Create it before any procedure that inserts into `table` has run: a
  // procedure compiled earlier keeps the triggers the table had then.
  InsertSignal(Connection& admin, const std::string& table, int64_t attachment_id);
  // Returns once a mark is there; throws std::runtime_error after `limit`.
  void Wait(std::chrono::seconds limit = std::chrono::seconds(60));

  // The attachment id of a connected connection (CURRENT_CONNECTION).
  static int64_t AttachmentId(Connection& connection);

 private:
  Connection& admin_;
};

}  // namespace db::testing
