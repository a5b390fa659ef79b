/*
 * Parses a Delphi binary component stream into StreamObject and StreamValue trees. StreamReader
 * holds the bytes and a cursor `pos_`, and every read goes through Expect, so a short buffer
 * throws ObjectStreamError with the offset reached. Root checks the TPF0 signature and then reads
 * one object recursively: optional filer flags, class name, name, properties up to an empty name
 * and children up to a zero byte. Value dispatches on a type byte, and nesting depth and the total
 * count of values are bounded. Each public entry point builds a fresh reader, so the bounds apply
 * per call.
 */
#include "report/template/object_stream.h"

#include <cmath>
#include <cstring>

#include "platform/codepage.h"

namespace report::reader {
namespace {

// Bounds that keep a hostile blob from exhausting the stack or memory.
constexpr int kMaxDepth = 32;
// Counted over the whole read by `values_`, not per level, so a flat list of more than 200000
// items fails too.
constexpr size_t kMaxValues = 200000;

// Type bytes as the stream writes them. kNull (0) also ends lists and collections, and a zero
// length byte ends property, set and child sequences.
enum ValueType : uint8_t {
  kNull = 0, kList = 1, kInt8 = 2, kInt16 = 3, kInt32 = 4, kExtended = 5, kString = 6, kIdent = 7,
  kFalse = 8, kTrue = 9, kBinary = 10, kSet = 11, kLString = 12, kNil = 13, kCollection = 14,
  kSingle = 15, kCurrency = 16, kDate = 17, kWString = 18, kInt64 = 19, kUtf8String = 20, kDouble = 21,
};

class StreamReader {
 public:
  explicit StreamReader(std::string_view bytes) : bytes_(bytes) {}

  // Expect(4) comes first, so a buffer shorter than the signature fails with the truncation
  // message instead of a signature mismatch.
  StreamObject Root() {
    Expect(4);
    if (bytes_.substr(0, 4) != "TPF0") Fail("no empieza por la firma TPF0");
    pos_ = 4;
    return Object(0);
  }

  bool AtEnd() const { return pos_ >= bytes_.size(); }

  // Unlike Properties, the end of the data is also a valid stop here, besides an empty name; each
  // value starts again at depth 0.
  std::vector<StreamProperty> DefinedProperties() {
    std::vector<StreamProperty> out;
    while (!AtEnd()) {
      std::string name = ShortString();
      if (name.empty()) break;
      out.push_back(StreamProperty{std::move(name), Value(0)});
    }
    return out;
  }

  // Reads exactly one value from the start; any bytes after it are ignored.
  StreamValue Single() { return Value(0); }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // The offset in the message is the cursor at the moment of failure.
    throw ObjectStreamError("datos de objeto no válidos en la posición " + std::to_string(pos_) + ": " + what);
  }

  void Expect(size_t n) const {
    // Written as remaining bytes compared with `n` rather than `pos_ + n`, so a huge `n` cannot
    // wrap around; this relies on `pos_` never passing the end.
    if (bytes_.size() - pos_ < n) Fail("terminan antes de tiempo");
  }

  uint8_t Byte() {
    Expect(1);
    return static_cast<uint8_t>(bytes_[pos_++]);
  }

  uint8_t Peek() const {
    Expect(1);
    return static_cast<uint8_t>(bytes_[pos_]);
  }

  uint64_t Unsigned(size_t n) {
    Expect(n);
    uint64_t v = 0;
    // Little-endian: the bytes 0x34 0x12 read with n = 2 give 0x1234.
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += n;
    return v;
  }

  std::string_view Raw(size_t n) {
    Expect(n);
    std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }

  // A length-prefixed name (one byte of length): class and property names,
  // identifiers, short strings.
  std::string ShortString() {
    // The length byte allows at most 255 bytes; a zero length gives the empty string that ends
    // name sequences.
    const size_t n = Byte();
    return platform::Utf8OrCp1252(Raw(n));
  }

  // Checked against the bytes left before anything is allocated, so a declared length past the end
  // fails at once.
  size_t Length32() {
    const uint64_t n = Unsigned(4);
    if (n > bytes_.size() - pos_) Fail("una longitud de " + std::to_string(n) + " bytes pasa del final");
    return static_cast<size_t>(n);
  }

  // An 80-bit extended float: 64-bit mantissa with its integer bit, then
  // sign and a 15-bit exponent biased by 16383.
  double Extended() {
    // Worked example: 1.0 is stored as mantissa 0x8000000000000000 and exponent 16383, and
    // ldexp(2^63, 16383 - 16383 - 63) gives 1.0.
    const uint64_t mantissa = Unsigned(8);
    const uint64_t top = Unsigned(2);
    const int exponent = static_cast<int>(top & 0x7FFF);
    const bool negative = (top & 0x8000) != 0;
    // Zero keeps its sign.
    if (exponent == 0 && mantissa == 0) return negative ? -0.0 : 0.0;
    // An all-ones exponent is rejected, so no infinity or NaN comes out of the stream.
    if (exponent == 0x7FFF) Fail("un número infinito o no numérico");
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
  }

  // Every value counts towards `kMaxValues`, including the integers before collection items and
  // the child positions that are read and dropped.
  StreamValue Value(int depth) {
    if (depth > kMaxDepth) Fail("anidan demasiado");
    if (++values_ > kMaxValues) Fail("tienen demasiados valores");
    StreamValue v;
    using T = StreamValue::Type;
    const uint8_t type = Byte();
    switch (type) {
      case kNull:
      case kNil:
        v.type = T::kNull;
        break;
      case kList:
        v.type = T::kList;
        while (Peek() != kNull) v.list.push_back(Value(depth + 1));
        ++pos_;
        break;
      case kInt8:
        v.type = T::kInteger;
        // The casts sign-extend: a single byte 0xFF gives -1, and 0xFF 0xFF read as kInt16 gives
        // -1 too.
        v.integer = static_cast<int8_t>(Unsigned(1));
        break;
      case kInt16:
        v.type = T::kInteger;
        v.integer = static_cast<int16_t>(Unsigned(2));
        break;
      case kInt32:
        v.type = T::kInteger;
        v.integer = static_cast<int32_t>(Unsigned(4));
        break;
      case kInt64:
        v.type = T::kInteger;
        v.integer = static_cast<int64_t>(Unsigned(8));
        break;
      case kExtended:
        v.type = T::kNumber;
        v.number = Extended();
        break;
      case kSingle: {
        v.type = T::kNumber;
        const uint32_t bits = static_cast<uint32_t>(Unsigned(4));
        float f;
        // The four bytes are reinterpreted as an IEEE single, not converted from an integer.
        std::memcpy(&f, &bits, sizeof f);
        v.number = f;
        break;
      }
      case kDouble:
      // A date carries the same eight-byte double layout, so it comes out as the stored number.
      case kDate: {
        v.type = T::kNumber;
        const uint64_t bits = Unsigned(8);
        std::memcpy(&v.number, &bits, sizeof v.number);
        break;
      }
      case kCurrency:  // a 64-bit integer of ten-thousandths
        v.type = T::kNumber;
        // Worked example: a stored 12345 becomes 1.2345.
        v.number = static_cast<double>(static_cast<int64_t>(Unsigned(8))) / 10000;
        break;
      case kString:
        v.type = T::kString;
        v.text = ShortString();
        break;
      case kLString:
        v.type = T::kString;
        // kLString and kUtf8String are decoded the same way here; the type byte alone does not
        // choose the decoding.
        v.text = platform::Utf8OrCp1252(Raw(Length32()));
        break;
      case kUtf8String:
        v.type = T::kString;
        v.text = platform::Utf8OrCp1252(Raw(Length32()));
        break;
      case kWString: {
        v.type = T::kString;
        // `units` counts UTF-16 code units of two bytes each; the check against half of the
        // remaining bytes rejects a count past the end before the loop starts.
        const uint64_t units = Unsigned(4);
        if (units > (bytes_.size() - pos_) / 2) Fail("un texto pasa del final");
        for (uint64_t i = 0; i < units; ++i) {
          char32_t code = static_cast<char32_t>(Unsigned(2));
          // A high surrogate joins the next unit into one code point: D83D DE00 gives 0x10000 +
          // (0x3D << 10) + 0x200 = 0x1F600.
          if (code >= 0xD800 && code < 0xDC00 && i + 1 < units) {
            const char32_t low = static_cast<char32_t>(Unsigned(2));
            ++i;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          // A surrogate left unpaired, such as a high one in the last unit or a low one on its
          // own, becomes U+FFFD.
          if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
          platform::AppendUtf8(v.text, code);
        }
        break;
      }
      case kIdent:
        v.type = T::kIdent;
        v.text = ShortString();
        break;
      case kFalse:
      case kTrue:
        v.type = T::kBool;
        v.boolean = type == kTrue;
        break;
      case kBinary:
        v.type = T::kBinary;
        // Binary data is kept as raw bytes, with no text decoding.
        v.text = std::string(Raw(Length32()));
        break;
      case kSet:
        v.type = T::kSet;
        // Each member of the set is an identifier; an empty one ends the set.
        for (std::string s = ShortString(); !s.empty(); s = ShortString()) v.set.push_back(std::move(s));
        break;
      case kCollection:
        v.type = T::kCollection;
        while (Peek() != kNull) {
          // An item may carry its order as an integer before its list.
          if (Peek() == kInt8 || Peek() == kInt16 || Peek() == kInt32) Value(depth + 1);
          // Every item must open with kList; its properties then run up to an empty name.
          if (Byte() != kList) Fail("un elemento de colección no empieza por una lista");
          v.items.push_back(Properties(depth + 1));
        }
        ++pos_;
        break;
      default:
        // The cursor steps back so that the offset in the error points at the unknown type byte
        // itself.
        --pos_;
        Fail("un tipo de valor desconocido (" + std::to_string(type) + ")");
    }
    return v;
  }

  // Properties up to the empty name that ends them.
  std::vector<StreamProperty> Properties(int depth) {
    std::vector<StreamProperty> out;
    for (std::string name = ShortString(); !name.empty(); name = ShortString()) {
      out.push_back(StreamProperty{std::move(name), Value(depth)});
    }
    return out;
  }

  StreamObject Object(int depth) {
    if (depth > kMaxDepth) Fail("anidan demasiado");
    // Filer flags (inherited, child position, inline) come as 0xF0 | flags;
    // a child position follows as an integer value.
    if ((Peek() & 0xF0) == 0xF0) {
      const uint8_t flags = Byte() & 0x0F;
      if (flags & 2) Value(depth);
    }
    StreamObject object;
    object.class_name = ShortString();
    // An empty class name means a zero byte stood where an object should start, which is not a
    // valid object.
    if (object.class_name.empty()) Fail("un objeto sin clase");
    object.name = ShortString();
    object.properties = Properties(depth + 1);
    while (Peek() != 0) object.children.push_back(Object(depth + 1));
    ++pos_;
    return object;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  size_t values_ = 0;
};

}  // namespace

// `ok` tells the two numeric kinds apart from everything else, since 0 is also a valid result.
double StreamValue::AsNumber(bool& ok) const {
  ok = true;
  if (type == Type::kInteger) return static_cast<double>(integer);
  if (type == Type::kNumber) return number;
  ok = false;
  return 0;
}

// Exact, case-sensitive match; the first property with that name wins.
const StreamValue* StreamObject::Find(std::string_view name) const {
  for (const StreamProperty& p : properties) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

std::vector<StreamProperty> ReadDefinedProperties(std::string_view bytes) {
  return StreamReader(bytes).DefinedProperties();
}

StreamValue ReadStreamValue(std::string_view bytes) {
  return StreamReader(bytes).Single();
}

// Takes the first "TPF0" anywhere in the bytes, so a header in front of the stream, such as
// PropData's own property names, is skipped; Root checks the signature again at the new start.
StreamObject ReadObjectStream(std::string_view bytes) {
  const size_t start = bytes.find("TPF0");
  if (start == std::string_view::npos) throw ObjectStreamError("datos de objeto no válidos: no tienen la firma TPF0");
  StreamReader reader(bytes.substr(start));
  return reader.Root();
}

}  // namespace report::reader
