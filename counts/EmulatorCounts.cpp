#include "counts/EmulatorCounts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "benchmark/BenchmarkStrings.h"
#include "platform/ProcessConfinement.h"
#include "platform/ProgramPath.h"
#include "platform/WholeFile.h"

extern char** environ;

namespace {

// Without a word from the counting program for this long, its row hangs the
// emulation (a row's 1 020 calls take a fraction of a second under it).
constexpr int RowSilenceSeconds = 30;

bool Executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }
bool Readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && Executable(folder + "/" + name)) return folder + "/" + name;
  return {};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// The plugin's lines, one block per row: the calls' counts in order.
struct CallCount {
  uint64_t Instructions = 0, Branches = 0;
};
std::vector<std::vector<CallCount>> PluginBlocks(const std::string& text) {
  std::vector<std::vector<CallCount>> blocks(1);
  for (const std::string& line : Lines(text)) {
    if (line == "r") {
      blocks.emplace_back();
      continue;
    }
    unsigned long long instructions = 0, branches = 0;
    if (std::sscanf(line.c_str(), "c %llu %llu", &instructions, &branches) == 2)
      blocks.back().push_back({instructions, branches});
  }
  blocks.pop_back();  // what follows the last row's end belongs to no row
  return blocks;
}

// A row whose calls all returned: its counts, one call less than the plugin
// saw between the markers (the call instruction is the counting program's).
RowCounts CountsOfBlock(const CountRequest& row, const std::vector<CallCount>& calls) {
  RowCounts counts{row.Name, row.AlignmentDigit, "qemu-user", {}, "", ""};
  const size_t strings = BenchmarkStringCount;
  const size_t expected = strings * 2 * CountedCallsPerString;
  if (calls.size() != expected) {
    counts.Reason = "the plugin saw " + std::to_string(calls.size()) + " calls of the " + std::to_string(expected) +
                    " made";
    return counts;
  }
  std::vector<StringCounts> result(strings);
  for (size_t i = 0; i < strings; ++i)
    for (int c = 0; c < 2; ++c) {
      const CallCount* first = &calls[(i * 2 + c) * CountedCallsPerString];
      for (int k = 1; k < CountedCallsPerString; ++k)
        if (first[k].Instructions != first[0].Instructions || first[k].Branches != first[0].Branches) {
          counts.Reason = "two calls on string " + std::to_string(i + 1) + " with '" + (c ? "X" : "T") +
                          "' ran different numbers of instructions (" + std::to_string(first[0].Instructions) +
                          " and " + std::to_string(first[k].Instructions) + "): its count cannot be told";
          return counts;
        }
      if (first[0].Instructions == 0 || first[0].Branches == 0) {
        counts.Reason = "the plugin counted no call instruction on string " + std::to_string(i + 1);
        return counts;
      }
      (c ? result[i].X : result[i].T) = first[0].Instructions - 1;
      (c ? result[i].BranchesX : result[i].BranchesT) = first[0].Branches - 1;
    }
  counts.Strings = std::move(result);
  return counts;
}

std::string TemporaryFile(const char* what) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/charpos-" + what + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name.data();
}

struct RunOutput {
  std::string Counter, Plugin, Errors, Ended;
};

std::string EndedText(int status) {
  if (WIFEXITED(status)) return "the emulation ended with exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("the emulation was killed by ") + strsignal(WTERMSIG(status));
  return "the emulation ended";
}

// Runs the counting program on `names` under the emulator; the counter's
// lines go to `onLine` as they come.
template <class OnLine>
RunOutput RunCounter(const EmulatorSetup& setup, const std::vector<std::string>& names,
                     const std::vector<std::string>& files, OnLine onLine) {
  RunOutput output;
  const std::string countsFile = TemporaryFile("counts");
  const std::string errorsFile = TemporaryFile("emulator");
  if (countsFile.empty() || errorsFile.empty()) {
    output.Ended = std::string("no temporary file for the counts: ") + std::strerror(errno);
    return output;
  }
  // The plugin writes to a descriptor opened here: the emulation opens no
  // file for writing.
  constexpr int CountsFd = 3;
  std::vector<std::string> arguments{setup.Qemu, "-cpu", "max", "-plugin",
                                     setup.Plugin + ",fd=" + std::to_string(CountsFd), setup.Counter};
  for (const std::string& file : files) arguments.insert(arguments.end(), {"--candidate", file});
  arguments.push_back("--");
  arguments.insert(arguments.end(), names.begin(), names.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    output.Ended = std::string("no pipe to the counting program: ") + std::strerror(errno);
    return output;
  }
  // The emulation runs in a process group of its own, so that whatever a
  // routine leaves behind (a forked copy that waits forever) ends with it,
  // and without core files: a routine that crashes the emulation would
  // leave one in the user's folder. The routine runs there outside the
  // runner's sandbox, so the emulation is shut in before it starts
  // (platform/ProcessConfinement.h): it reaches no other process, the tool
  // above all, and writes no file but through the descriptors it is given.
  static EmulatorConfinement confinement;
  static const bool toldOfLandlock = [] {
    if (!confinement.HasLandlock())
      std::fputs("charpos: this system has no Landlock: the emulation of loaded routines is kept from "
                 "writing files by its system call filter alone\n", stderr);
    return true;
  }();
  (void)toldOfLandlock;
  const int errors = ::open(errorsFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  const int counts = ::open(countsFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = errors < 0 || counts < 0 || input < 0 ? -1 : ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::dup2(input, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(errors, 2);
    if (counts == CountsFd)
      ::fcntl(counts, F_SETFD, 0);
    else
      ::dup2(counts, CountsFd);
    ::close_range(CountsFd + 1, ~0U, 0);
    // Nothing here allocates: the tool may have other threads.
    const int refused = confinement.Enter(::getpid());
    if (refused != 0) {
      const char* name = ::strerrorname_np(refused);
      for (const char* part : {"the system refused to shut the emulation in (", name ? name : "?", ")\n"})
        if (::write(2, part, std::strlen(part)) < 0) break;
      _exit(126);
    }
    ::execve(setup.Qemu.c_str(), argv.data(), environ);
    _exit(127);
  }
  const int startError = errno;
  for (int fd : {pipeFds[1], errors, counts, input})
    if (fd >= 0) ::close(fd);
  if (pid < 0) {
    ::close(pipeFds[0]);
    output.Ended = "cannot start " + setup.Qemu + ": " + std::strerror(startError);
    return output;
  }
  ::setpgid(pid, pid);  // also here: the group exists before it is signalled
  std::string pending;
  bool hung = false, ended = false;
  int status = 0;
  auto lastWord = std::chrono::steady_clock::now();
  for (;;) {
    // Once the emulator has ended, what its group left behind goes with it,
    // and the pipe is read to its end.
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      ::kill(-pid, SIGKILL);
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (ended) break;
      if (std::chrono::steady_clock::now() - lastWord > std::chrono::seconds(RowSilenceSeconds)) {
        hung = true;
        ::kill(-pid, SIGKILL);
        break;
      }
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    lastWord = std::chrono::steady_clock::now();
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      output.Counter += line + "\n";
      onLine(line);
    }
  }
  ::close(pipeFds[0]);
  if (!ended) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  output.Ended = hung ? "the routine did not return under the emulator within " + std::to_string(RowSilenceSeconds) + " s"
                      : EndedText(status);
  // An unreadable file leaves its rows uncounted, said by the parse.
  bool ok = false;
  output.Plugin = ReadWholeFile(countsFile, ok);
  output.Errors = ReadWholeFile(errorsFile, ok);
  ::unlink(countsFile.c_str());
  ::unlink(errorsFile.c_str());
  return output;
}

}  // namespace

std::optional<EmulatorSetup> FindEmulator(std::string& reason) {
  EmulatorSetup setup;
  const char* named = std::getenv("CHARPOS_QEMU");
  setup.Qemu = named && *named ? std::string(named) : OnPath("qemu-i386");
  const std::string folder = ProgramFolder();
  setup.Counter = folder + "/charpos-counter";
  setup.Plugin = folder + "/../lib/charpos/charpos-count-plugin.so";
  if (!Executable(setup.Qemu)) {
    reason = named && *named ? std::string("the emulator CHARPOS_QEMU names, ") + named + ", cannot be run"
                             : "qemu-i386 is not on PATH (Debian's package qemu-user has it)";
    return std::nullopt;
  }
  if (!Executable(setup.Counter)) {
    reason = "the counting program " + setup.Counter + " is missing";
    return std::nullopt;
  }
  if (!Readable(setup.Plugin)) {
    reason = "the counting plugin " + setup.Plugin + " is missing";
    return std::nullopt;
  }
  setup.Version = "qemu-i386";
  return setup;
}

std::vector<RowCounts> ReadEmulatorCounts(const std::vector<CountRequest>& rows, const std::string& pluginText,
                                          const std::string& counterText, const std::string& ended) {
  std::vector<RowCounts> result;
  const std::vector<std::vector<CallCount>> blocks = PluginBlocks(pluginText);
  const std::vector<std::string> lines = Lines(counterText);
  for (size_t k = 0; k < rows.size() && k < lines.size(); ++k) {
    const std::vector<std::string> fields = Fields(lines[k]);
    const CountRequest& row = rows[k];
    RowCounts counts{row.Name, row.AlignmentDigit, "qemu-user", {}, "", ""};
    if (fields.size() < 2 || fields[1] != row.Name) {
      counts.Reason = "the counting program answered out of turn: " + lines[k];
    } else if (fields[0] == "failed") {
      counts.Reason = "under the emulator it failed: " + (fields.size() > 2 ? fields[2] : std::string("no reason given")) +
                      " (an instruction the emulator does not decode, or a fault of the routine)";
    } else if (k >= blocks.size()) {
      counts.Reason = "the plugin wrote no counts for it (" + ended + ")";
    } else {
      counts = CountsOfBlock(row, blocks[k]);
    }
    result.push_back(std::move(counts));
  }
  return result;
}

std::vector<RowCounts> CountUnderEmulator(const EmulatorSetup& setup, const std::vector<CountRequest>& rows,
                                          const std::vector<std::string>& files, std::FILE* progress) {
  std::vector<RowCounts> result;
  while (result.size() < rows.size()) {
    const std::vector<CountRequest> left(rows.begin() + static_cast<long>(result.size()), rows.end());
    std::vector<std::string> names;
    for (const CountRequest& row : left) names.push_back(row.Name);
    size_t said = result.size();
    const RunOutput run = RunCounter(setup, names, files, [&](const std::string& line) {
      if (!progress) return;
      const std::vector<std::string> fields = Fields(line);
      std::fprintf(progress, "charpos: counted %zu of %zu: %s%s\n", ++said, rows.size(),
                   fields.size() > 1 ? fields[1].c_str() : line.c_str(), fields.front() == "ok" ? "" : " (failed)");
      std::fflush(progress);
    });
    std::vector<RowCounts> counted = ReadEmulatorCounts(left, run.Plugin, run.Counter, run.Ended);
    if (counted.empty()) {
      // The run ended within its first row: that row gets why; when nothing
      // at all came out (the emulator refused the plugin or the program),
      // no row can be counted, and every one is told so.
      // The plugin's first line says it was installed.
      const bool nothing = run.Plugin.empty();
      std::string why = nothing ? "the emulator could not count (" + run.Ended + ")"
                                : "its calls ended the counting program under the emulator (" + run.Ended + ")";
      const std::vector<std::string> errors = Lines(run.Errors);
      if (!errors.empty()) why += ": " + errors.front();
      for (size_t k = 0; k < (nothing ? left.size() : 1); ++k)
        result.push_back({left[k].Name, left[k].AlignmentDigit, "qemu-user", {}, why, ""});
      continue;
    }
    for (RowCounts& c : counted) result.push_back(std::move(c));
  }
  return result;
}
