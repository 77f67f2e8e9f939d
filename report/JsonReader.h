#pragma once
// The one reader of JSON texts, for the exports read back: the standings
// walk an export from a stream once, keeping only the fields they use, and
// the tests read a whole document into values (ParseJson). Whatever the
// text holds, what is read is bounded: strings of at most MaxJsonString
// bytes, numbers of at most MaxJsonNumberText characters, finite, and values
// nested at most MaxJsonDepth deep. The escapes are decoded as JsonText.h
// says; the key names of the exports are in ExportKeys.h.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/TextStream.h"

// What is wrong with the text, in words ("expected ':' (found 'x')").
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How strictly the grammar is taken. Lenient is what the standings have
// always read from other people's exports: a number as the C++ number reader
// takes it (leading zeros, "-.5", "1.e5"), and a key that an object gives
// twice read twice. Strict is RFC 8259 with every key of an object given
// once: a text that reads so reads in any reader (the tests read this tool's
// own exports so).
enum class JsonGrammar { Lenient, Strict };

constexpr size_t MaxJsonString = 65536;
constexpr size_t MaxJsonNumberText = 64;
constexpr int MaxJsonDepth = 64;

// Walks one JSON text from a stream; nothing but the current string or
// number is held.
class JsonReader {
 public:
  explicit JsonReader(ByteStream& in, JsonGrammar grammar = JsonGrammar::Lenient) : in_(in), grammar_(grammar) {}

  [[noreturn]] void Fail(const std::string& what) { throw JsonError(what); }

  void Space() {
    for (int c = in_.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = in_.Peek()) in_.Get();
  }
  // The next byte after white space, -1 at the end.
  int Peek() {
    Space();
    return in_.Peek();
  }
  void Expect(char c) {
    if (Peek() != static_cast<unsigned char>(c)) Fail(std::string("expected '") + c + "'" + Found());
    in_.Get();
  }
  // What stands where reading stopped, for a message: " (found 'x')".
  std::string Found();

  // Calls `member` with each key of an object; the member reads the value.
  template <typename F>
  void Object(F member) {
    Expect('{');
    if (Peek() == '}') return void(in_.Get());
    std::set<std::string> keys;
    for (;;) {
      if (Peek() != '"') Fail("expected a key" + Found());
      const std::string key = String();
      if (grammar_ == JsonGrammar::Strict && !keys.insert(key).second) Fail("the key '" + key + "' given twice");
      Expect(':');
      member(key);
      if (Peek() == ',') {
        in_.Get();
        continue;
      }
      Expect('}');
      return;
    }
  }
  // Calls `element` for each element of an array; it reads the element.
  template <typename F>
  void Array(F element) {
    Expect('[');
    if (Peek() == ']') return void(in_.Get());
    for (;;) {
      element();
      if (Peek() == ',') {
        in_.Get();
        continue;
      }
      Expect(']');
      return;
    }
  }
  // Reads null and says so; false, with nothing read, before any other value.
  bool Null() {
    if (Peek() != 'n') return false;
    Word("null");
    return true;
  }
  void Word(const char* word);
  // Passes over a number that lies in the buffer whole and is plainly from
  // 0 to below 1e9 (no sign, no exponent, at most nine digits before the
  // point) without converting it (conversion costs far more than reading);
  // false, with nothing read, for any other (and always in the strict
  // grammar).
  bool SkipPlainNumber();
  std::optional<double> NumberOrNull() {
    if (Null()) return std::nullopt;
    return Number();
  }
  double Number();
  std::string String();
  // Any value, read and dropped.
  void Skip(int depth = 0);
  // Nothing but white space may follow the document.
  void End() {
    if (Peek() >= 0) Fail("more text after the document" + Found());
  }
  long long Line() const { return in_.Line(); }

 private:
  unsigned Hex4();
  ByteStream& in_;
  JsonGrammar grammar_;
};

// A whole value held in memory.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
  bool Bool = false;
  double Number = 0;
  std::string String;
  std::vector<JsonValue> Array;
  std::map<std::string, JsonValue> Object;

  // The member or element; raises std::runtime_error naming the key or
  // index when there is none.
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](size_t i) const;
  bool IsNull() const { return Type == Kind::Null; }
};

// Reads the next value whole, within the reader's bounds.
JsonValue ReadJsonValue(JsonReader& json, int depth = 0);
// A text of one value and nothing after it. Raises JsonError with the line
// and what is wrong ("line 3: expected ',' (found '}')").
JsonValue ParseJson(const std::string& text, JsonGrammar grammar = JsonGrammar::Strict);
