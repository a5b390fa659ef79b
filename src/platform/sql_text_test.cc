/*
 * Checks IsReadOnlySelect against a table of statements, each paired with whether it only reads.
 * The cases cover comments and blanks around a statement, a selectable procedure, a recursive
 * WITH, keywords inside literals and quoted names, one closing ";", and the writes, locks, DDL and
 * second statements that must be refused. Each case runs under SCOPED_TRACE with its text, so a
 * failing row names itself.
 */
#include "platform/sql_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SqlTextTest, TellsStatementsThatOnlyReadFromTheRest) {
  struct Case {
    const char* sql;
    bool read_only;
  };
  // The case with 'delete from x; drop table y' passes only because that ";" sits inside a
  // literal, which reads as a single "?" token.
  const Case cases[] = {
      {"select * from ALBARANES", true},
      {"  /* cabecera */\r\n  SELECT A FROM T -- fin\r\n", true},
      {"select f_value from SP_T_PRICE_GET(:f_price, f_good)", true},
      {"WITH RECURSIVE R AS (SELECT 1 AS N FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT N FROM R",
       true},
      {"select 'update' from T where C = 'delete from x; drop table y'", true},
      {"select 1 from rdb$database;", true},
      {"select \"WITH\", \"LOCK\" from T", true},
      {"", false},
      {"   -- solo un comentario\n", false},
      {"update T set A = 1", false},
      {"/* select */ delete from T", false},
      {"insert into T (A) select A from U", false},
      {"merge into T using U on T.A = U.A when matched then delete", false},
      {"execute block as begin delete from T; end", false},
      {"execute procedure BORRA_TODO", false},
      {"create table X (A integer)", false},
      {"select A from T for update", false},
      {"select A from T with lock", false},
      {"with C as (select A from T) delete from T where A in (select A from C)", false},
      {"select 1 from rdb$database; delete from T", false},
      {"update or insert into T (A) values (1) matching (A)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(IsReadOnlySelect(c.sql), c.read_only);
  }
}

}  // namespace
}  // namespace platform
