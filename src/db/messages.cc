/*
 * Turns the client's raw output messages into Values and moves blob contents in and out.
 * DescribeColumns records the type, scale, character set and byte offsets of each column's value
 * and null flag. DecodeRow then applies those offsets to each fetched message buffer, switching on
 * the type, and calls ReadBlob when a column holds a blob id. WriteBlob is the reverse path for
 * blob parameters: it creates a blob in the given transaction and returns its id.
 */
#include "db/messages.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace db {

using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IStatus;
using Firebird::ITransaction;

namespace {

// putSegment refuses 64 KiB or more.
constexpr size_t kBlobSegment = 32768;

// Copies sizeof(T) bytes rather than casting the pointer, so a value at any offset in the message
// is read without relying on its alignment.
template <typename T>
T Load(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

Value TextValue(const char* data, size_t size, unsigned charset) {
  if (charset == kCharsetOctets) return Bytes{std::string(data, size)};
  if (charset == kCharsetUtf8) return std::string(data, size);
  // Every other character set, NONE and WIN1252 among them, is taken as WIN1252 bytes and
  // converted to UTF-8.
  return platform::Cp1252ToUtf8(std::string_view(data, size));
}

Date ToDate(Firebird::IUtil* util, ISC_DATE date) {
  unsigned y, m, d;
  util->decodeDate(date, &y, &m, &d);
  return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

Time ToTime(Firebird::IUtil* util, ISC_TIME time) {
  unsigned h, m, s, f;
  util->decodeTime(time, &h, &m, &s, &f);
  return Time{static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f)};
}

}  // namespace

std::vector<Column> DescribeColumns(Firebird::IMessageMetadata* metadata) {
  ThrowingStatus status;
  const unsigned count = metadata->getCount(&status);
  std::vector<Column> columns(count);
  for (unsigned i = 0; i < count; ++i) {
    Column& c = columns[i];
    c.name = metadata->getAlias(&status, i);
    // Clearing bit 0 drops the nullable flag, so a nullable column's odd code N+1 reaches the same
    // case N in DecodeRow's switch.
    c.type = metadata->getType(&status, i) & ~1u;
    c.sub_type = metadata->getSubType(&status, i);
    c.scale = metadata->getScale(&status, i);
    c.charset = metadata->getCharSet(&status, i) & 0xFF;
    c.length = metadata->getLength(&status, i);
    c.offset = metadata->getOffset(&status, i);
    c.null_offset = metadata->getNullOffset(&status, i);
  }
  return columns;
}

void DecodeRow(const std::vector<Column>& columns, const unsigned char* message,
               IAttachment* attachment, ITransaction* transaction, std::vector<Value>& target) {
  target.resize(columns.size());
  Firebird::IUtil* util = Master()->getUtilInterface();
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    Value& v = target[i];
    // A non-zero null indicator means NULL, and the value bytes are then not read.
    if (Load<short>(message + c.null_offset) != 0) {
      v = std::monostate{};
      continue;
    }
    const unsigned char* p = message + c.offset;
    auto integer = [&](int64_t n) {
      // A negative scale marks NUMERIC/DECIMAL stored as a scaled integer: 12345 with scale -2
      // becomes Decimal{12345, -2}, that is 123.45.
      if (c.scale < 0) {
        v = Decimal{n, c.scale};
      } else {
        v = n;
      }
    };
    switch (c.type) {
      case SQL_VARYING:
        // The first two bytes hold the actual length, and the text follows them.
        v = TextValue(reinterpret_cast<const char*>(p + 2), Load<uint16_t>(p), c.charset);
        break;
      case SQL_TEXT:
        // Fixed-length text is taken at its full c.length bytes; nothing is trimmed.
        v = TextValue(reinterpret_cast<const char*>(p), c.length, c.charset);
        break;
      case SQL_SHORT:
        integer(Load<int16_t>(p));
        break;
      case SQL_LONG:
        integer(Load<int32_t>(p));
        break;
      case SQL_INT64:
        integer(Load<int64_t>(p));
        break;
      case SQL_FLOAT:
        v = static_cast<double>(Load<float>(p));
        break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
        v = Load<double>(p);
        break;
      case SQL_BOOLEAN:
        v = *p != 0;
        break;
      case SQL_TYPE_DATE:
        v = ToDate(util, Load<ISC_DATE>(p));
        break;
      case SQL_TYPE_TIME:
        v = ToTime(util, Load<ISC_TIME>(p));
        break;
      case SQL_TIMESTAMP: {
        const auto ts = Load<ISC_TIMESTAMP>(p);
        v = Timestamp{ToDate(util, ts.timestamp_date), ToTime(util, ts.timestamp_time)};
        break;
      }
      case SQL_BLOB: {
        std::string data = ReadBlob(attachment, transaction, Load<ISC_QUAD>(p));
        // Sub-type 1 is a text blob and gets the same character set handling as text columns; any
        // other sub-type is kept as raw bytes.
        if (c.sub_type == 1) {
          v = TextValue(data.data(), data.size(), c.charset);
        } else {
          v = Bytes{std::move(data)};
        }
        break;
      }
      case SQL_NULL:
        v = std::monostate{};
        break;
      default:
        throw Error("column \"" + c.name + "\" has a type the program cannot read (" +
                    std::to_string(c.type) + ")");
    }
  }
}

std::string ReadBlob(IAttachment* attachment, ITransaction* transaction, ISC_QUAD id) {
  ThrowingStatus status;
  Handle<IBlob> blob(attachment->openBlob(&status, transaction, &id, 0, nullptr));
  std::string data;
  std::vector<char> chunk(kBlobSegment);
  // RESULT_SEGMENT means the segment was longer than the buffer and the rest comes in the next
  // call; any other result, such as no more data, ends the loop.
  for (;;) {
    unsigned got = 0;
    const int result =
        blob->getSegment(&status, static_cast<unsigned>(chunk.size()), chunk.data(), &got);
    if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) break;
    data.append(chunk.data(), got);
  }
  blob.Close(&status);
  return data;
}

ISC_QUAD WriteBlob(IAttachment* attachment, ITransaction* transaction, const std::string& data) {
  ThrowingStatus status;
  ISC_QUAD id;
  Handle<IBlob> blob(attachment->createBlob(&status, transaction, &id, 0, nullptr));
  // Writes pieces of at most kBlobSegment bytes: 70000 bytes go as 32768, 32768 and 4464, and
  // empty data writes no segment, leaving an empty blob.
  for (size_t at = 0; at < data.size(); at += kBlobSegment) {
    const size_t n = std::min(kBlobSegment, data.size() - at);
    blob->putSegment(&status, static_cast<unsigned>(n), data.data() + at);
  }
  blob.Close(&status);
  return id;
}

}  // namespace db
