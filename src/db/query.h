#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/value.h"

namespace db {

class Connection;
class ReadSnapshot;

// A read-only view of one column of the current row, valid until the query
// moves, closes or changes its statement.
class Field {
 public:
  const std::string& name() const { return name_; }
  const Value& value() const { return *value_; }
  bool IsNull() const;
  // Integers, exact decimals (truncated), text holding an integer, booleans.
  // Throws Error naming the field for anything else ("" and null give 0).
  int64_t AsInteger() const;
  // Text form: strings as they are; integers in decimal; Decimal with a point
  // and its scale; dates "YYYY-MM-DD"; blobs as their bytes; null gives "".
  std::string AsString() const;
  // Bytes of a binary blob as stored; for text, the UTF-8 text.
  std::string AsBytes() const;

  Field(std::string name, const Value* value) : name_(std::move(name)), value_(value) {}

 private:
  std::string name_;
  const Value* value_;
};

// A statement with :named parameters on a connection.
//
// Parameter names ignore letter case and may occur several times; a colon in
// a string literal, a quoted identifier, a comment or "::" is not a parameter.
// A declared parameter that nobody set is sent as NULL. Setting a parameter
// the statement does not declare throws Error naming it.
//
// Open() runs a SELECT (or a selectable procedure, or EXECUTE PROCEDURE with
// outputs: one row) and positions on the first row; a statement that returns
// no rows throws Error (use Execute). Rows are fetched in order; Eof() is
// true past the last row, and the last row's fields stay readable then (all
// fields read null when there was no row). Opening connects the connection
// when it is not connected. The statement is prepared once and kept until
// SetSql or a disconnection.
class Query {
 public:
  explicit Query(Connection& connection);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Connection& connection() { return *connection_; }

  // Replaces the statement (closing the query; parameter values are kept by
  // name when the new text declares the same names). Nothing is sent until
  // the query is opened or executed. A failed commit on closing is thrown as
  // by Close, with the new statement in place.
  void SetSql(std::string sql);
  const std::string& sql() const { return sql_; }
  // Declared parameter names, in order of first occurrence, as written.
  std::vector<std::string> ParamNames() const;
  bool HasParam(const std::string& name) const;

  void SetInteger(const std::string& name, int64_t value);
  // UTF-8 text, sent in the connection's WIN1252; a text longer than 32,765
  // bytes goes as a text blob (the client would cut a longer string).
  void SetString(const std::string& name, const std::string& value);
  void SetNull(const std::string& name);
  // Raw bytes, sent as a binary blob without any conversion (templates).
  void SetBytes(const std::string& name, const std::string& bytes);
  void ClearParams();  // every parameter back to NULL

  void Open();
  bool Active() const;
  bool Eof() const;
  void Next();
  // Ends the rows; a statement's own transaction is committed then. Throws
  // Error when that commit fails (rolled back, the query closed all the
  // same). Harmless when closed.
  void Close();
  // Runs a statement that returns no rows (INSERT, UPDATE, DDL, EXECUTE
  // PROCEDURE without outputs). Returns the number of affected rows when known.
  int64_t Execute();

  // How many rows the statement returns now, with the parameter values and
  // the master's current row as Open would use them: counted by the
  // database in a statement of its own, the rows in hand untouched. Throws
  // Error as Open does, and for a statement that is no plain SELECT.
  int64_t CountRows();

  // Current row. FieldByName throws Error naming the field when the
  // statement has no such column (names ignore letter case).
  Field FieldByName(const std::string& name) const;
  std::optional<Field> FindField(const std::string& name) const;
  std::vector<std::string> ColumnNames() const;

  // Master/detail: parameters of this query take the values of the master's
  // columns with the same names (ignoring case) in the master's current row;
  // the query re-runs whenever the master moves to another row or re-opens.
  // Parameters without a matching master column keep their own values.
  // Pass nullptr to unlink. The master must outlive the link.
  void SetMaster(Query* master);
  Query* master() const { return master_; }

  // Runs every later Open and Execute inside `snapshot` (nullptr: back to
  // the connection's explicit transaction or a transaction of its own). An
  // open query is closed first. The snapshot may end before the query: the
  // query then forgets it.
  void SetSnapshot(ReadSnapshot* snapshot);

  struct Impl;

 private:
  Connection* connection_;
  std::string sql_;
  Query* master_ = nullptr;
  std::unique_ptr<Impl> impl_;
};

}  // namespace db
