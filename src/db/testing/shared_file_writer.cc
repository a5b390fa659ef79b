// Test helper: writes to an embedded database from a process of its own, as
// a second run of the program would.
//   shared_file_writer <database> <tag> <rows>
// Inserts <rows> rows (tag, n) into SHARED_T one by one, each in its own
// transaction, and creates the registry key "Shared" under the root. Exits 0
// on success, 1 with the error on standard error.
#include <iostream>
#include <string>

#include "db/connection.h"
#include "db/error.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: shared_file_writer <database> <tag> <rows>\n";
    return 2;
  }
  try {
    db::Connection connection(db::testing::EmbeddedParams(argv[1]));
    connection.Connect();
    db::Query insert(connection);
    insert.SetSql("INSERT INTO SHARED_T (TAG, N) VALUES (:tag, :n)");
    insert.SetString("tag", argv[2]);
    const int rows = std::stoi(argv[3]);
    for (int n = 0; n < rows; ++n) {
      insert.SetInteger("n", n);
      insert.Execute();
    }
    db::Query key(connection);
    key.SetSql("SELECT ID FROM SP_REG_ADDKEY(0, 'Shared', '')");
    key.Open();
    std::cout << key.FieldByName("ID").AsInteger() << "\n";
    return 0;
  } catch (const db::Error& e) {
    std::cerr << argv[2] << ": " << e.what() << "\n";
    return 1;
  }
}
