#pragma once
// What a timing run ran on and under: the processors the tool may use and the
// one it used, the priority it asked for and the one it got, the time the
// hypervisor took the processor away (steal time) while the run lasted, and
// the system. Kept with the results, so that a figure can be judged later.
//
// The parsers work on text alone and are tested on fixed samples; the readers
// beside them feed them from /proc, /etc and the system calls.
#include <optional>
#include <string>
#include <vector>

#include "platform/ProcessorThreads.h"  // AllowedProcessors

// --- parsers -------------------------------------------------------------------

// Processor numbers of a list such as "0-3,8,10-11" (the Cpus_allowed_list
// format). Empty on malformed text.
std::vector<int> ParseProcessorList(const std::string& text);

// The value of Cpus_allowed_list in the text of /proc/self/status.
std::optional<std::string> ParseAllowedListField(const std::string& statusText);

// Steal ticks of processor `cpu` in the text of /proc/stat, or of all
// processors together when cpu is -1 (the "cpu" line). Empty when the line is
// missing or has no steal field (kernels before 2.6.11).
std::optional<long long> ParseStealTicks(const std::string& procStatText, int cpu);

// The system's name in the text of /etc/os-release: PRETTY_NAME, else NAME
// and VERSION, unquoted. Empty when neither is there.
std::string ParseDistribution(const std::string& osReleaseText);

// --- readers -------------------------------------------------------------------

// The processor the calling thread runs on now, or -1.
int CurrentProcessor();
// The calling thread's nice value, or empty when it cannot be read.
std::optional<int> CurrentNice();
// Steal ticks so far (see ParseStealTicks) and their length in seconds.
std::optional<long long> ReadStealTicks(int cpu);
double ClockTicksPerSecond();
// "Linux 6.1.0-18-amd64 #1 SMP ... x86_64" (uname), and ParseDistribution of
// /etc/os-release ("" when missing).
std::string KernelText();
std::string DistributionText();

// --- the record ----------------------------------------------------------------

struct EnvironmentRecord {
  std::vector<int> AllowedProcessors;
  int ProcessorUsed = -1;         // -1: not pinned / not known
  std::optional<int> NiceBefore;  // before the priority was raised
  std::optional<int> NiceAsked;   // the nice value asked for
  std::optional<int> NiceObtained;
  bool PriorityRaised = false;  // the nice value asked for was obtained
  std::optional<double> StealSeconds;  // steal time on ProcessorUsed (or all) during the run
  std::string Kernel;
  std::string Distribution;
};

// Takes the steal count at construction; Finish() fills in the rest of the
// record for the run that lay in between. The allowed processors are the
// calling thread's: read on a pinned thread they name its processor alone.
class EnvironmentWatch {
 public:
  EnvironmentWatch(int processorUsed, std::optional<int> niceBefore, std::optional<int> niceAsked);
  EnvironmentRecord Finish() const;

 private:
  int processor_;
  std::optional<int> niceBefore_, niceAsked_;
  std::optional<long long> stealAtStart_;
};

// One line for standard error when the priority asked for was not obtained:
// "Could not raise the priority: running at nice 0 instead of -2".
// Empty when it was obtained or nothing is known.
std::string PriorityWarning(const EnvironmentRecord& record);
