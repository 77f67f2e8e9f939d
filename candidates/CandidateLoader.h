#pragma once
// Loads a user's own candidates from a 32-bit shared object: every exported
// function whose name begins with CharPos_ becomes one candidate.
//
// Loading runs the file's initialisation code, as any shared library does;
// the user asked for exactly that file to be run beside the built-in rows.
#include <cstdint>
#include <string>
#include <vector>

#include "candidates/CharPosFunction.h"
#include "platform/Failure.h"

struct LoadedCandidate {
  std::string Name;      // the exported symbol, e.g. CharPos_Mine_1_a
  CharPosFunction Entry;  // its address in this process
  std::string File;      // the file as the user named it
  // The routine lives in a runner process (runner/): Entry is its address
  // there, for the address and alignment texts, and is never called here.
  bool InRunner = false;
};

// The prefix that marks an exported function as a candidate.
constexpr const char* LoadedCandidatePrefix = "CharPos_";

// The file's initialisation code (its constructors) faulted, or was aborted,
// while the file was loading. The dynamic loader is left in the middle of
// that load: end the process soon, without running the loaded files'
// destructors (_exit).
class ECandidateInitialisationFault : public EFailure {
 public:
  using EFailure::EFailure;
};

// Checks that `path` is a 32-bit x86 shared object, lists its exported,
// defined CharPos_ functions from the dynamic symbol table, loads it
// (RTLD_NOW | RTLD_LOCAL) and resolves each one. Ordered by name. The file
// stays loaded for the rest of the process. Raises EFailure with a message
// that begins with the file name when the file cannot be opened or loaded, is
// no 32-bit x86 shared object, or exports no CharPos_ function (saying so,
// with the mangled and the readable names and the mend, when it exports C++
// functions whose mangled names contain CharPos_). Raises
// ECandidateInitialisationFault, also beginning with the file name, when the
// file's initialisation code is killed by SIGSEGV, SIGBUS, SIGILL, SIGFPE or
// SIGABRT while it loads (a constructor that throws ends in SIGABRT too); the
// signal is named.
std::vector<LoadedCandidate> LoadCandidateFile(const std::string& path);

// The exported, defined CharPos_ function names of an ELF shared object,
// sorted, read from the file alone (nothing is loaded). Same checks and
// messages as LoadCandidateFile, except that an empty list is no error here.
std::vector<std::string> CandidateSymbolsOfFile(const std::string& path);

// The CharPos_ functions LoadCandidateFile would load, each name with its
// symbol's value: the routine's offset from the file's load address, which is
// page-aligned, so its last hexadecimal digit is the alignment digit the
// routine gets wherever the file is loaded. Read from the file alone (nothing
// of it runs); the checks and refusals of LoadCandidateFile before it loads
// the file, an empty list and C++ names included.
struct CandidateSymbol {
  std::string Name;
  uint32_t Value = 0;
};
std::vector<CandidateSymbol> CandidateSymbolTableOfFile(const std::string& path);
