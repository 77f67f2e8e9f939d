#pragma once
// The long options of charpos, each with the value name, the text that
// --help shows for it and its rules (value, default, range, what it goes
// with), and the --help text itself, made from them.
#include <string>
#include <vector>

#include "platform/LongOptions.h"

// help, candidate, list, validate, check, bench, compare, runs, rounds,
// budget, precision, json, csv, version, no-validate, standings, html,
// row-time-limit, counts, against-best.
const LongOptionTable& CharPosLongOptions();

// What "charpos --help" prints: the usage lines and switches, the options
// for every run, the commands without a window, then Ctrl-C, priority,
// report files, the run without a display and examples.
std::string CharPosHelpText();
