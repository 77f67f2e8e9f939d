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

// Checks that `path` is a 32-bit x86 shared object, lists its exported,
// defined CharPos_ functions from the dynamic symbol table, loads it
// (RTLD_NOW | RTLD_LOCAL) and resolves each one. Ordered by name. The file
// stays loaded for the rest of the process. Raises EFailure with a message
// that begins with the file name when the file cannot be opened or loaded, is
// no 32-bit x86 shared object, or exports no CharPos_ function.
std::vector<LoadedCandidate> LoadCandidateFile(const std::string& path);

// The exported, defined CharPos_ function names of an ELF shared object,
// sorted, read from the file alone (nothing is loaded). Same checks and
// messages as LoadCandidateFile, except that an empty list is no error here.
std::vector<std::string> CandidateSymbolsOfFile(const std::string& path);

// The same, each name with its symbol's value: the routine's offset from the
// file's load address, which is page-aligned, so its last hexadecimal digit is
// the alignment digit the routine gets wherever the file is loaded.
struct CandidateSymbol {
  std::string Name;
  uint32_t Value = 0;
};
std::vector<CandidateSymbol> CandidateSymbolTableOfFile(const std::string& path);
