/*
 * Checks ParseNamedParameters against a table of statements, each giving the input, the text
 * expected to go to the server, and the expected positions and names lists. Cases cover repeated
 * names in any letter case, colons inside literals, quoted identifiers and comments, "::", a colon
 * without a name, unterminated literals and comments, and non-ASCII names.
 */
#include "db/named_parameters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace db {
namespace {

using ::testing::ElementsAreArray;

TEST(NamedParametersTest, FindsParametersOutsideLiteralsAndComments) {
  struct Case {
    const char* sql;
    const char* sent;
    std::vector<std::string> positions;
    std::vector<std::string> names;
  };
  // In ":q'x'" the colon comes first, so q becomes a parameter and 'x' stays a plain literal; in
  // ": c" the space means no name follows the colon.
  const Case cases[] = {
      {"SELECT * FROM T WHERE A = :a", "SELECT * FROM T WHERE A = ?", {"A"}, {"a"}},
      {"SELECT ID FROM SP_REG_ADDKEY(:PPARENT,:PKEY,:PVALUE)",
       "SELECT ID FROM SP_REG_ADDKEY(?,?,?)",
       {"PPARENT", "PKEY", "PVALUE"},
       {"PPARENT", "PKEY", "PVALUE"}},
      // One name several times, in any letter case: one name, several markers.
      {"WHERE A = :Clave OR B = :CLAVE OR C = :clave",
       "WHERE A = ? OR B = ? OR C = ?",
       {"CLAVE", "CLAVE", "CLAVE"},
       {"Clave"}},
      {"WHERE A = 'x:y' AND B = :b", "WHERE A = 'x:y' AND B = ?", {"B"}, {"b"}},
      {"WHERE A = 'it''s :no' AND B = :b", "WHERE A = 'it''s :no' AND B = ?", {"B"}, {"b"}},
      {"WHERE A = q'{x ':no' y}' AND B = :b", "WHERE A = q'{x ':no' y}' AND B = ?", {"B"}, {"b"}},
      {"WHERE A = :q'x'", "WHERE A = ?'x'", {"Q"}, {"q"}},
      {"SELECT \"A:B\" FROM T WHERE C = :c", "SELECT \"A:B\" FROM T WHERE C = ?", {"C"}, {"c"}},
      {"SELECT 1 -- :no\nFROM T WHERE A = :a", "SELECT 1 -- :no\nFROM T WHERE A = ?", {"A"}, {"a"}},
      {"SELECT /* :no */ 1 FROM T WHERE A = :a",
       "SELECT /* :no */ 1 FROM T WHERE A = ?",
       {"A"},
       {"a"}},
      {"SELECT A::INTEGER FROM T", "SELECT A::INTEGER FROM T", {}, {}},
      {"SELECT ': ' || A FROM T WHERE B = : c", "SELECT ': ' || A FROM T WHERE B = : c", {}, {}},
      {"WHERE A = :p1 AND B = :p_2$x AND C = :_u",
       "WHERE A = ? AND B = ? AND C = ?",
       {"P1", "P_2$X", "_U"},
       {"p1", "p_2$x", "_u"}},
      {"WHERE A=:a AND B=:b OR A=:A", "WHERE A=? AND B=? OR A=?", {"A", "B", "A"}, {"a", "b"}},
      // A parameter right at the end, and an unterminated literal or comment.
      {"WHERE A = :a", "WHERE A = ?", {"A"}, {"a"}},
      {"WHERE A = ':a", "WHERE A = ':a", {}, {}},
      {"WHERE A = 1 /* :a", "WHERE A = 1 /* :a", {}, {}},
      {"WHERE A = ':'||:a", "WHERE A = ':'||?", {"A"}, {"a"}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the input statement to any failure message, telling which row of the table
    // failed.
    SCOPED_TRACE(c.sql);
    const NamedParameters parsed = ParseNamedParameters(c.sql);
    EXPECT_EQ(parsed.sql, c.sent);
    EXPECT_THAT(parsed.positions, ElementsAreArray(c.positions));
    EXPECT_THAT(parsed.names, ElementsAreArray(c.names));
  }
}

TEST(NamedParametersTest, AcceptsAccentedNames) {
  const NamedParameters parsed =
      ParseNamedParameters("SELECT 'Año: ñ' FROM T WHERE A = :año AND B = :AñO");
  EXPECT_EQ(parsed.sql, "SELECT 'Año: ñ' FROM T WHERE A = ? AND B = ?");
  // Upper-casing touches only A to Z, so ñ keeps its case: both spellings map to AñO, while names
  // keeps the first spelling año.
  EXPECT_THAT(parsed.positions, ElementsAreArray({"AñO", "AñO"}));
  EXPECT_THAT(parsed.names, ElementsAreArray({"año"}));
}

}  // namespace
}  // namespace db
