/*
 * Turns an errno value into a thrown exception with text.
 */
#include "platform/Failure.h"

#include <cstring>

void RaiseOSError(int code, const std::string& context) {
  std::string message = "System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code);
  // "open" and 2 give "open: System Error.  Code: 2."
  if (!context.empty()) message = context + ": " + message;
  throw EOSError(code, message);
}
