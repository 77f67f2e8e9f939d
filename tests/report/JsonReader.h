/*
 * Parses a whole JSON text into a tree of values that tests can index by key or position. Parse
 * creates one reader, and Value calls itself for nested content while every step moves the shared
 * offset forward. Nothing backtracks, so the first character of a value decides which branch reads
 * it. The first error throws from Fail and no partial tree is returned.
 */
#pragma once
// A small but complete JSON reader (RFC 8259) for reading exported files back:
// strict grammar, string escapes including surrogate pairs (decoded as the
// product's reader decodes them, report/JsonText.h), and a parse error with
// the offset for anything else. Stricter than the product's streaming reader
// on purpose (leading zeros, duplicate keys), so that an export the tests
// read is valid JSON for any reader.
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "report/JsonText.h"

// Type tells which of the other members holds the content; the rest keep their defaults. Both
// subscripts throw on a wrong kind, an absent key or an index past the end, so a failed lookup
// never adds an entry.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
  bool Bool = false;
  double Number = 0;
  std::string String;
  std::vector<JsonValue> Array;
  std::map<std::string, JsonValue> Object;

  const JsonValue& operator[](const std::string& key) const {
    if (Type != Kind::Object) throw std::runtime_error("not an object at key " + key);
    auto it = Object.find(key);
    if (it == Object.end()) throw std::runtime_error("no key " + key);
    return it->second;
  }
  const JsonValue& operator[](size_t i) const {
    if (Type != Kind::Array || i >= Array.size()) throw std::runtime_error("no element " + std::to_string(i));
    return Array[i];
  }
  bool IsNull() const { return Type == Kind::Null; }
};

class JsonReader {
 public:
  // Exactly one value is accepted, with white space around it. Empty text reaches Value with
  // nothing to peek at and fails at offset 0.
  static JsonValue Parse(const std::string& text) {
    JsonReader reader(text);
    reader.Space();
    JsonValue value = reader.Value(0);
    reader.Space();
    if (reader.at_ != text.size()) reader.Fail("text after the value");
    return value;
  }

 private:
  explicit JsonReader(const std::string& text) : text_(text) {}
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }
  // Past the end this gives '\0', which no grammar rule accepts, so callers can compare without a
  // bounds check of their own.
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++at_;
  }
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  void Word(const char* word) {
    for (const char* w = word; *w; ++w) Expect(*w);
  }
  JsonValue Value(int depth) {
    // Bounds the recursion: the outermost value has depth 0, so 200 arrays around a number still
    // parse and 201 do not.
    if (depth > 200) Fail("nesting too deep");
    JsonValue v;
    const char c = Peek();
    if (c == '{') {
      v.Type = JsonValue::Kind::Object;
      ++at_;
      Space();
      if (Peek() == '}') return ++at_, v;
      for (;;) {
        Space();
        // After a comma the loop comes back here, so a trailing comma as in {"a":1,} fails for
        // want of a key.
        if (Peek() != '"') Fail("expected a key");
        std::string key = String();
        Space();
        Expect(':');
        Space();
        // Must come before the assignment, which would silently replace the earlier value.
        if (v.Object.count(key)) Fail("duplicate key " + key);
        v.Object[key] = Value(depth + 1);
        Space();
        if (Peek() == ',') { ++at_; continue; }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.Type = JsonValue::Kind::Array;
      ++at_;
      Space();
      if (Peek() == ']') return ++at_, v;
      for (;;) {
        Space();
        // In [1,] the bracket after the comma reaches Value and is refused as an unexpected
        // character.
        v.Array.push_back(Value(depth + 1));
        Space();
        if (Peek() == ',') { ++at_; continue; }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.Type = JsonValue::Kind::String;
      v.String = String();
      return v;
    }
    if (c == 't') return Word("true"), v.Type = JsonValue::Kind::Bool, v.Bool = true, v;
    if (c == 'f') return Word("false"), v.Type = JsonValue::Kind::Bool, v;
    // Type is already Null by default, just as Bool is already false in the branch above.
    if (c == 'n') return Word("null"), v;
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.Type = JsonValue::Kind::Number;
      v.Number = Number();
      return v;
    }
    Fail("unexpected character");
  }
  bool Digit() const { return Peek() >= '0' && Peek() <= '9'; }
  double Number() {
    const size_t from = at_;
    if (Peek() == '-') ++at_;
    // A leading zero ends the integer part. For 01 the number read is 0, and the 1 left over is
    // refused by whichever caller looks at the next character.
    if (Peek() == '0') ++at_;
    else if (Digit()) while (Digit()) ++at_;
    else Fail("bad number");
    if (Peek() == '.') {
      ++at_;
      if (!Digit()) Fail("bad fraction");
      while (Digit()) ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!Digit()) Fail("bad exponent");
      while (Digit()) ++at_;
    }
    // The grammar is already checked, so strtod needs no end pointer. It reports no range error
    // here: 1e999 becomes infinity.
    return std::strtod(text_.substr(from, at_ - from).c_str(), nullptr);
  }
  unsigned Hex4() {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = JsonHexDigit(static_cast<unsigned char>(Peek()));
      if (digit < 0) Fail("bad \\u escape");
      // Each digit shifts the earlier ones up by four bits: 20AC goes through 0x2, 0x20 and 0x20A
      // to 0x20AC.
      v = (v << 4) | static_cast<unsigned>(digit);
      ++at_;
    }
    return v;
  }
  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Fail("unterminated string");
      // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters below;
      // they are copied unchanged.
      const unsigned char c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return out;
      if (c < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      const char e = Peek();
      ++at_;
      if (e == 'u') {
        const long code = JsonCodePoint(Hex4(), [&]() -> long {
          Expect('\\');
          Expect('u');
          return Hex4();
        });
        if (code < 0) Fail("lone surrogate");
        AppendUtf8(out, static_cast<unsigned>(code));
        continue;
      }
      const int escaped = JsonEscapedCharacter(static_cast<unsigned char>(e));
      if (escaped < 0) Fail("bad escape");
      out += static_cast<char>(escaped);
    }
  }
  // Only a reference, so the text must outlive the reader; the parsed values hold their own
  // copies.
  const std::string& text_;
  size_t at_ = 0;
};
