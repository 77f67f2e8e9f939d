#pragma once
// Failures are exceptions that carry the fixed message text the user sees.
#include <stdexcept>
#include <string>

// Base of every failure the tool raises itself.
class EFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A platform call that must not fail did fail: carries errno and its text.
class EOSError : public EFailure {
 public:
  EOSError(int code, const std::string& message) : EFailure(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// Raises EOSError for errno `code` with the system's message, naming the call.
[[noreturn]] void RaiseOSError(int code, const std::string& context = {});

// A text that is no number where a number was expected.
class EConvertError : public EFailure {
 public:
  using EFailure::EFailure;
};
