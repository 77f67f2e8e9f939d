#pragma once
// What one run of the suite gives: passed or not, the test it stopped at,
// the error field's message and what its colour means, and the failure in
// detail (ValidationVerdict). The suite and its tests only fill this record;
// the window turns it into the field's text and colour, the commands without
// a window and the exports into their lines.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "validation/ValidationVerdict.h"

// What the error field's colour says. The window maps each to its colour:
// Cleared sky blue, Checked green, Wrong red.
enum class FieldMark : uint8_t {
  Unchanged,  // the field keeps the colour it had
  Cleared,    // nothing run yet (Validate starts so)
  Checked,    // the suite is under way: its first test passes the field green
  Wrong,      // a wrong result, or a change the candidate may not make
};

// The error field as a validation leaves it: the message and the mark, each
// only once something set it; what was not set leaves the window's field as
// it was. A later message replaces an earlier one, as on the field.
class ValidationField {
 public:
  // The message, "" when none was set.
  const std::string& Text() const { return text_ ? *text_ : Empty(); }
  bool HasText() const { return text_.has_value(); }
  void SetText(std::string text) {
    text_ = std::move(text);
    Changed();
  }
  FieldMark Mark() const { return mark_; }
  void SetMark(FieldMark mark) {
    mark_ = mark;
    Changed();
  }
  // Called after every change (to follow the messages in turn).
  std::function<void()> OnChange;

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  void Changed() const {
    if (OnChange) OnChange();
  }
  std::optional<std::string> text_;
  FieldMark mark_ = FieldMark::Unchanged;
};

struct ValidationOutcome {
  ValidationField Field;
  ValidationVerdict Verdict;  // passed or not, the test, and why it failed

  bool Passed() const { return Verdict.Passed; }
  int Test() const { return Verdict.Test; }  // 1..14: the test that failed or faulted; 0: none
};
