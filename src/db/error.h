#pragma once

#include <stdexcept>
#include <string>

namespace db {

// Any failure of the database layer. The message is the client's formatted
// status in UTF-8 (what the server said), or our own text for misuse of the
// layer (unknown parameter, unknown field, query not open...).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string statement = {}, long code = 0)
      : std::runtime_error(message), statement_(std::move(statement)), code_(code) {}
  // The statement text that failed, empty for connection-level failures.
  const std::string& statement() const { return statement_; }
  // The first Firebird status code (isc_...), 0 for our own errors.
  long code() const { return code_; }

 private:
  std::string statement_;
  long code_;
};

}  // namespace db
