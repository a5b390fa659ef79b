/*
 * Builds a component's binary object stream for tests, byte by byte. The constructor starts it
 * with the "TPF0" signature, and Begin and End bracket each object. Each typed property method
 * appends the property name, a one-byte type tag and the value, little-endian. open_ holds one
 * flag per open object telling whether its property list has already been ended by a zero byte,
 * and Begin and End use it to decide how many terminators to write. PropData wraps the finished
 * bytes as a length-prefixed binary property, optionally followed by stored series data, and
 * returns the whole as upper-case hex.
 */
#include "report/testing/object_stream_writer.h"

#include <cstring>

namespace report {
namespace {

// Appends the low `bytes` bytes of `value`, least significant first: 0x01020304 with 4 gives 04 03
// 02 01, and any higher bytes are dropped.
void Le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

ObjectStreamWriter::ObjectStreamWriter() : bytes_("TPF0") {}

// A name is one length byte followed by the raw bytes, so "Chart" becomes 05 followed by its five
// characters.
void ObjectStreamWriter::Name(const std::string& name) {
  bytes_ += static_cast<char>(name.size());
  bytes_ += name;
}

// The properties end with an empty name when the first owned object (or
// the end) comes, the owned objects with another.
ObjectStreamWriter& ObjectStreamWriter::Begin(const std::string& class_name, const std::string& name) {
  // Trace for Begin A, Bool, Begin B, End, End: B's Begin writes a zero that ends A's properties
  // and marks A, B's End writes two zeros, and A's End writes only one.
  if (!open_.empty() && !open_.back()) {
    bytes_ += '\0';
    open_.back() = true;
  }
  Name(class_name);
  Name(name);
  open_.push_back(false);
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::End() {
  // An object that never got an owned object still has its property list open, so End closes that
  // list first and then the empty list of owned objects.
  if (!open_.empty() && !open_.back()) bytes_ += '\0';
  bytes_ += '\0';
  if (!open_.empty()) open_.pop_back();
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::Bool(const std::string& property, bool value) {
  Name(property);
  bytes_ += static_cast<char>(value ? 9 : 8);
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::Integer(const std::string& property, int32_t value) {
  Name(property);
  bytes_ += static_cast<char>(4);
  // The cast to unsigned keeps the two's-complement bits, so -1 is written as FF FF FF FF.
  Le(bytes_, static_cast<uint32_t>(value), 4);
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::Double(const std::string& property, double value) {
  Name(property);
  bytes_ += static_cast<char>(21);
  uint64_t bits;
  // memcpy takes the double's bit pattern without breaking aliasing rules, and the eight bytes go
  // out low byte first.
  std::memcpy(&bits, &value, sizeof bits);
  Le(bytes_, bits, 8);
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::Ident(const std::string& property, const std::string& value) {
  Name(property);
  bytes_ += static_cast<char>(7);
  Name(value);
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::String(const std::string& property, const std::string& value) {
  Name(property);
  bytes_ += static_cast<char>(20);  // UTF-8 string with a 32-bit length
  Le(bytes_, value.size(), 4);
  bytes_ += value;
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::Strings(const std::string& property, std::initializer_list<std::string> lines) {
  Name(property);
  // Each line gets its own tag byte and length-prefixed text, and a zero byte ends the list, so an
  // empty list is just this tag and the zero.
  bytes_ += static_cast<char>(1);
  for (const std::string& line : lines) {
    bytes_ += static_cast<char>(6);
    Name(line);
  }
  bytes_ += '\0';
  return *this;
}

ObjectStreamWriter& ObjectStreamWriter::Set(const std::string& property, std::initializer_list<std::string> members) {
  Name(property);
  bytes_ += static_cast<char>(11);
  for (const std::string& member : members) Name(member);
  bytes_ += '\0';
  return *this;
}

std::string ObjectStreamWriter::PropData() const { return PropData(StoredSeries{}); }

std::string ObjectStreamWriter::PropData(const StoredSeries& series_data) const {
  const auto name = [](std::string& out, const std::string& text) {
    out += static_cast<char>(text.size());
    out += text;
  };
  std::string blob;
  name(blob, "Chart");
  // A binary property: the tag, then a 4-byte little-endian length of the stream, then the stream
  // itself.
  blob += static_cast<char>(10);
  Le(blob, bytes_.size(), 4);
  blob += bytes_;
  if (!series_data.empty()) {
    name(blob, "SeriesData");
    blob += static_cast<char>(14);  // a collection
    for (const auto& item : series_data) {
      blob += static_cast<char>(1);  // each item a list of properties
      for (const auto& [property, value] : item) {
        name(blob, property);
        blob += static_cast<char>(20);
        Le(blob, value.size(), 4);
        blob += value;
      }
      blob += '\0';
    }
    blob += '\0';
  }
  // Ends the property list that holds Chart and, when present, SeriesData.
  blob += '\0';
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : blob) {
    // Writes the high nibble then the low one, so byte 0xA5 gives "A5" and the result is always
    // twice the blob's length.
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace report
