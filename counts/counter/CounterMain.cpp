// charpos-counter: the program the tool runs under qemu-i386 with its
// counting plugin. It calls each named row's routine twice on every
// benchmark string with 'T' and twice with 'X', each call between the
// plugin's markers, and says per row on standard output whether all its
// calls returned:
//   ok TAB NAME
//   failed TAB NAME TAB why
// The counts themselves are the plugin's; the tool pairs its rows with these
// lines (counts/EmulatorCounts.h). Usage:
//   charpos-counter [--candidate FILE ...] -- NAME ...
// A user's file is loaded into this process, which the emulator contains.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "counts/EmulatorCounts.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"

extern "C" CharPosFunction CountTarget;
extern "C" CHARPOS_CC int32_t CountTrampoline(uint32_t chr, const char* str);
extern "C" void CountRowEnd();

namespace {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// A routine that forks leaves a copy of this program that returns from the
// call as well: the copy ends at once, before it calls anything again or
// says anything.
void CountRow(CharPosFunction entry, pid_t self) {
  CountTarget = entry;
  for (const CountedString& s : BenchmarkStrings)
    for (const char c : {'T', 'X'})
      for (int repeat = 0; repeat < CountedCallsPerString; ++repeat) {
        CallCandidate(CountTrampoline, static_cast<unsigned char>(c), s.Data());
        if (::getpid() != self) _exit(0);
      }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files, names;
  bool namesFollow = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (namesFollow) {
      names.push_back(argument);
    } else if (argument == "--") {
      namesFollow = true;
    } else if (argument == "--candidate" && i + 1 < argc) {
      files.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "charpos-counter: unknown argument %s\n"
                           "usage: charpos-counter [--candidate FILE ...] -- NAME ...\n", argument.c_str());
      return 2;
    }
  }
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  std::vector<LoadedCandidate> loaded;
  try {
    for (const std::string& file : files)
      for (LoadedCandidate& row : LoadCandidateFile(file)) loaded.push_back(std::move(row));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "charpos-counter: %s\n", e.what());
    return 2;
  }
  BuildBenchmarkStrings();
  const pid_t self = ::getpid();
  for (const std::string& name : names) {
    CharPosFunction entry = nullptr;
    for (const CandidateEntry& row : CandidateTable)
      if (name == row.Name) entry = row.Entry;
    for (const LoadedCandidate& row : loaded)
      if (name == row.Name) entry = row.Entry;
    std::string failure;
    if (!entry) {
      failure = "no such row in the counting program";
    } else {
      try {
        CountRow(entry, self);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    CountRowEnd();
    if (failure.empty())
      std::printf("ok\t%s\n", OneLine(name).c_str());
    else
      std::printf("failed\t%s\t%s\n", OneLine(name).c_str(), OneLine(failure).c_str());
    std::fflush(stdout);
  }
  ReleaseBenchmarkStrings();
  return 0;
}
