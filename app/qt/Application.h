#pragma once
// The program's run with its window, toolkit and all, behind one call so that
// program start (app/main.cpp) includes no toolkit header.
#include <functional>
#include <string>
#include <vector>

#include "platform/ExitCodes.h"  // ExitFailure, ExitNeedsWindow

class TMainForm;

// Creates the application and the window for `arguments` (without the program
// name), runs FormCreate, the message loop and FormDestroy, and returns the
// exit code. With `display` false the window draws into memory, every failure
// and message goes to standard error and ends the run with ExitFailure, and
// Validate All and Benchmark All write one progress line per row there.
// Toolkit code runs under the toolkit's x87 control word throughout.
// `prepareForm` gets the form once the run's own hooks are set, before
// FormCreate: what the caller adds to the hooks comes after them.
int RunWithWindow(int& argc, char** argv, const std::vector<std::string>& arguments, bool display,
                  const std::function<void(TMainForm&)>& prepareForm = {});
