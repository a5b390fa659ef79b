#pragma once

// Private to the db module: values out of the client's output messages, and
// blobs in and out.

#include <string>
#include <vector>

#include "db/firebird_api.h"
#include "db/value.h"

namespace db {

// Character set ids of the client.
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetWin1252 = 53;

// Where one column sits in an output message, and how to read it.
struct Column {
  std::string name;   // the alias ("AS" name) or the column's own name
  unsigned type = 0;  // SQL_xxx without the nullable bit
  int sub_type = 0;
  int scale = 0;
  unsigned charset = 0;
  unsigned length = 0;
  unsigned offset = 0;
  unsigned null_offset = 0;
};

std::vector<Column> DescribeColumns(Firebird::IMessageMetadata* metadata);

// Converts one fetched message into `target` (resized to the columns). Text
// becomes UTF-8 (WIN1252 and NONE converted, UTF8 kept, OCTETS as Bytes);
// text blobs likewise, binary blobs as Bytes, read in `transaction`.
// NUMERIC/DECIMAL become Decimal. Throws Error naming a column of a type the
// program cannot read, Firebird::FbException for the client's failures.
void DecodeRow(const std::vector<Column>& columns, const unsigned char* message,
               Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
               std::vector<Value>& target);

// The whole content of a blob.
std::string ReadBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                     ISC_QUAD id);

// Stores `data` as a new blob and returns its id. The bytes go as they are.
ISC_QUAD WriteBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   const std::string& data);

}  // namespace db
