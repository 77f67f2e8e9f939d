/*
 * Reads JSON from a byte stream by looking one byte ahead and choosing the routine for the value
 * that starts there. ReadJsonValue builds a tree by recursing through the callbacks of Object and
 * Array, while Skip walks the same shapes and keeps nothing. The grammar affects numbers here:
 * Lenient allows shortcuts inside the stream's buffer, Strict checks the spelling as well.
 * ParseJson ties these together for a text in memory and adds the line to errors.
 */
#include "report/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "report/JsonText.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as RFC 8259 writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsStrictNumberText(const std::string& text) {
  size_t k = 0;
  const size_t n = text.size();
  const auto digits = [&] {
    const size_t from = k;
    while (k < n && IsDigit(text[k])) ++k;
    return k > from;
  };
  if (k < n && text[k] == '-') ++k;
  // After a leading zero no further digit is taken, so "01" stops at k = 1 and fails the final k
  // == n.
  if (k < n && text[k] == '0') ++k;
  else if (!digits()) return false;
  if (k < n && text[k] == '.' && (++k, !digits())) return false;
  if (k < n && (text[k] == 'e' || text[k] == 'E')) {
    ++k;
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    if (!digits()) return false;
  }
  return k == n;
}

}  // namespace

std::string JsonReader::Found() {
  // A negative byte means that no more input came; Error() tells a failed read from a plain end.
  const int c = in_.Peek();
  if (c < 0)
    return in_.Error() ? std::string(" (read error: ") + std::strerror(in_.Error()) + ")" : " (cut off at the end)";
  if (c < 0x20 || c >= 0x7F) return " (found a byte " + std::to_string(c) + ")";
  return std::string(" (found '") + static_cast<char>(c) + "')";
}

// Matching bytes are consumed as it goes, and the byte after the word is not looked at: in "truex"
// the x is left for the next read.
void JsonReader::Word(const char* word) {
  for (const char* w = word; *w; ++w) {
    if (in_.Peek() != static_cast<unsigned char>(*w)) Fail(std::string("expected ") + word + Found());
    in_.Get();
  }
}

// Passes over a number without converting it. False means that the number is still unread and
// Number() has to handle it, as for a minus sign or more than nine digits before the point.
bool JsonReader::SkipPlainNumber() {
  if (grammar_ == JsonGrammar::Strict) return false;
  const int first = Peek();
  if (first < '0' || first > '9') return false;
  const char* data = in_.Data();
  const size_t available = in_.Available();
  size_t k = 0;
  while (k < available && IsDigit(data[k])) ++k;
  if (k > 9) return false;
  if (k < available && data[k] == '.') {
    const size_t point = ++k;
    while (k < available && IsDigit(data[k])) ++k;
    if (k == point) return false;
  }
  // Digits that reach the end of the buffer may go on in the next fill: "12.5," is skipped as 4
  // bytes, but "12.5" at the very end is not.
  if (k >= available || data[k] == 'e' || data[k] == 'E') return false;
  in_.Skip(k);
  return true;
}

double JsonReader::Number() {
  const int first = Peek();
  if (first != '-' && !(first >= '0' && first <= '9')) Fail("expected a number" + Found());
  double value = 0;
  if (grammar_ == JsonGrammar::Lenient) {
    // Most numbers lie whole in the buffer: converted in place.
    const char* data = in_.Data();
    const size_t available = in_.Available();
    const auto [end, error] = std::from_chars(data, data + available, value);
    // A number touching the buffer's end may be cut, so it is not taken here. Nothing has been
    // skipped at that point, and the slow path below starts again at its first character.
    if (error == std::errc() && end < data + available && std::isfinite(value)) {
      const char next = *end;
      // In "1e," the conversion stops at the 1; going to the slow path makes the error show the
      // whole "1e".
      if (next != '.' && next != 'e' && next != 'E' && !IsDigit(next)) {
        in_.Skip(end - data);
        return value;
      }
    }
  }
  std::string text;
  for (int c = in_.Peek(); c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9');
       c = in_.Peek()) {
    if (text.size() > MaxJsonNumberText) Fail("a number of more than 64 characters");
    text += static_cast<char>(in_.Get());
  }
  const auto [textEnd, textError] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a valid beginning, such as the 1 of "1-2", so the end must match too. It also
  // accepts "01", hence the separate spelling test for Strict.
  if (textError != std::errc() || textEnd != text.data() + text.size() || !std::isfinite(value) ||
      (grammar_ == JsonGrammar::Strict && !IsStrictNumberText(text)))
    Fail("'" + text + "' is no number");
  return value;
}

std::string JsonReader::String() {
  if (Peek() != '"') Fail("expected a text" + Found());
  in_.Get();
  std::string out;
  for (;;) {
    const int c = in_.Get();
    if (c < 0) Fail("a text cut off at the end");
    if (c == '"') return out;
    if (c < 0x20) Fail("a control byte inside a text");
    if (out.size() >= MaxJsonString) Fail("a text longer than " + std::to_string(MaxJsonString) + " bytes");
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    const int e = in_.Get();
    if (e == 'u') {
      const long code = JsonCodePoint(Hex4(), [&]() -> long {
        if (in_.Get() != '\\' || in_.Get() != 'u') Fail("a lone surrogate");
        return Hex4();
      });
      if (code < 0) Fail("a lone surrogate");
      AppendUtf8(out, static_cast<unsigned>(code));
      continue;
    }
    const int escaped = JsonEscapedCharacter(e);
    if (escaped < 0) Fail("a bad escape in a text");
    out += static_cast<char>(escaped);
  }
}

// Skipped texts are still decoded by String(), so a bad escape fails here as well. The depth limit
// bounds the recursion and thus the stack.
void JsonReader::Skip(int depth) {
  if (depth > MaxJsonDepth) Fail("nesting deeper than 64");
  const int c = Peek();
  if (c == '{') return Object([&](const std::string&) { Skip(depth + 1); });
  if (c == '[') return Array([&] { Skip(depth + 1); });
  if (c == '"') return void(String());
  if (c == 't') return Word("true");
  if (c == 'f') return Word("false");
  if (c == 'n') return Word("null");
  Number();
}

unsigned JsonReader::Hex4() {
  unsigned v = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = JsonHexDigit(in_.Get());
    if (digit < 0) Fail("a bad \\u escape");
    // Each digit moves the earlier ones up four bits: "00e9" gives 0, 0, 14, then 14 * 16 + 9 =
    // 233.
    v = (v << 4) | static_cast<unsigned>(digit);
  }
  return v;
}

// Uses find because the map's own [] would insert a missing key. The reference points into this
// value and lives no longer than it.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  if (Type != Kind::Object) throw std::runtime_error("not an object at key " + key);
  const auto it = Object.find(key);
  if (it == Object.end()) throw std::runtime_error("no key " + key);
  return it->second;
}

const JsonValue& JsonValue::operator[](size_t i) const {
  if (Type != Kind::Array || i >= Array.size()) throw std::runtime_error("no element " + std::to_string(i));
  return Array[i];
}

JsonValue ReadJsonValue(JsonReader& json, int depth) {
  if (depth > MaxJsonDepth) json.Fail("nesting deeper than 64");
  JsonValue v;
  const int c = json.Peek();
  if (c == '{') {
    v.Type = JsonValue::Kind::Object;
    // Assignment lets the last of two equal keys win: {"a":1,"a":2} keeps 2.
    json.Object([&](const std::string& key) { v.Object[key] = ReadJsonValue(json, depth + 1); });
  } else if (c == '[') {
    v.Type = JsonValue::Kind::Array;
    json.Array([&] { v.Array.push_back(ReadJsonValue(json, depth + 1)); });
  } else if (c == '"') {
    v.Type = JsonValue::Kind::String;
    v.String = json.String();
  } else if (c == 't' || c == 'f') {
    v.Type = JsonValue::Kind::Bool;
    v.Bool = c == 't';
    json.Word(v.Bool ? "true" : "false");
  } else if (!json.Null()) {
    v.Type = JsonValue::Kind::Number;
    v.Number = json.Number();
  }
  return v;
}

JsonValue ParseJson(const std::string& text, JsonGrammar grammar) {
  ByteStream in(text);
  JsonReader json(in, grammar);
  try {
    JsonValue value = ReadJsonValue(json);
    json.End();
    return value;
  } catch (const JsonError& e) {
    // The line is where reading stopped, not where the broken value began; the reader is declared
    // outside the try so that it can still be asked here.
    throw JsonError("line " + std::to_string(json.Line()) + ": " + e.what());
  }
}
