// Several runs of the program use one embedded database file at the same
// time: each run is a process of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"

extern char** environ;

namespace db {
namespace {

pid_t StartWriter(const std::string& database, const std::string& tag, int rows) {
  std::vector<std::string> args = {SHARED_FILE_WRITER, database, tag, std::to_string(rows)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, SHARED_FILE_WRITER, nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SharedFileTest, ProcessesWriteToOneEmbeddedDatabaseAtOnce) {
  const std::string path = testing::CreateFreshDatabase("shared");
  {
    // Structure changes hold metadata locks for as long as their attachment
    // lives (they slow the other processes down), so they get one of their own.
    Connection ddl(testing::EmbeddedParams(path));
    Query create(ddl);
    create.SetSql("CREATE TABLE SHARED_T (TAG VARCHAR(10), N INTEGER)");
    create.Execute();
  }
  Connection connection(testing::EmbeddedParams(path));
  connection.Connect();
  Query q(connection);
  q.SetSql("INSERT INTO SHARED_T (TAG, N) VALUES ('parent', 0)");
  q.Execute();

  // This process keeps its attachment while two more processes write.
  constexpr int kRows = 50;
  const pid_t first = StartWriter(path, "first", kRows);
  const pid_t second = StartWriter(path, "second", kRows);
  EXPECT_EQ(WaitFor(first), 0);
  EXPECT_EQ(WaitFor(second), 0);

  q.SetSql("SELECT TAG, COUNT(*) AS N FROM SHARED_T GROUP BY TAG ORDER BY TAG");
  std::vector<std::string> counts;
  for (q.Open(); !q.Eof(); q.Next()) {
    counts.push_back(q.FieldByName("TAG").AsString() + "=" + q.FieldByName("N").AsString());
  }
  EXPECT_THAT(counts, ::testing::ElementsAre("first=50", "parent=1", "second=50"));
  q.SetSql("SELECT COUNT(*) AS N FROM SISTEMAREGISTRO WHERE CLAVE = 'Shared'");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

}  // namespace
}  // namespace db
