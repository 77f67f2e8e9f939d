// A known background load for timing measurements: a memory-streaming loop
// (read, add, write back, over a buffer far larger than the caches) on every
// allowed processor but the first --free ones, each thread pinned to its
// processor, until --seconds have passed or the process is stopped.
//
// Usage: load [--free N] [--seconds S] [--megabytes M]
//   --free N       processors left free, default 3
//   --seconds S    how long, default until stopped (Ctrl-C, SIGTERM)
//   --megabytes M  buffer per thread, default 64 (at most 2047: a 32-bit process)
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcessorThreads.h"
#include "platform/ExitCodes.h"
#include "tools/common/NumberArguments.h"
#include "tools/common/ToolHelp.h"

namespace {

std::atomic<bool> stop{false};

// Ctrl-C and SIGTERM end the load with its summary, also when a shell
// started it in the background with SIGINT ignored.
void Stop(int) { stop = true; }
std::atomic<uint64_t> bytes{0};

void Stream(int processor, size_t megabytes) {
  PinCallingThread(processor);
  std::vector<uint32_t> buffer(megabytes * 1024 * 1024 / sizeof(uint32_t), 1);
  while (!stop.load(std::memory_order_relaxed)) {
    for (uint32_t& word : buffer) word += 1;
    bytes += buffer.size() * sizeof(uint32_t) * 2;
  }
}

}  // namespace

constexpr const char* Usage = "usage: load [--free N] [--seconds S] [--megabytes M]\n";
constexpr const char* About =
    "A known background load for timing measurements: a memory-streaming loop on\n"
    "every allowed processor but the first N, each thread pinned, until S seconds\n"
    "have passed or the process is stopped (Ctrl-C, SIGTERM).\n"
    "  --free N       processors left free, default 3\n"
    "  --seconds S    how long, default until stopped\n"
    "  --megabytes M  buffer per thread, default 64 (at most 2047)\n";

int main(int argc, char** argv) {
  int free = 3;
  double seconds = 0;
  size_t megabytes = 64;
  const std::vector<int> allowed = AllowedProcessors();
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (IsHelpOption(a.c_str())) {
        return PrintHelp(Usage, About);
      } else if (a == "--free") {
        free = WholeNumberArgument(a, OptionValue(argc, argv, i), 0, static_cast<int>(allowed.size()) - 1);
      } else if (a == "--seconds") {
        seconds = DecimalArgument(a, OptionValue(argc, argv, i), 0, 1e6);
      } else if (a == "--megabytes") {
        megabytes = static_cast<size_t>(WholeNumberArgument(a, OptionValue(argc, argv, i), 1, 2047));
      } else {
        throw EToolUsage("unknown option " + a);
      }
    }
  } catch (const EToolUsage& e) {
    std::fprintf(stderr, "load: %s\n%s", e.what(), Usage);
    return ExitUsage;
  }
  if (free < 0 || megabytes < 1 || free >= static_cast<int>(allowed.size())) {
    std::fprintf(stderr, "load: --free needs 0 to %zu, --megabytes at least 1\n", allowed.size() - 1);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = Stop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::vector<std::thread> threads;
  std::printf("load: streaming %zu MB each on processors", megabytes);
  for (size_t k = free; k < allowed.size(); ++k) {
    std::printf(" %d", allowed[k]);
    threads.emplace_back(Stream, allowed[k], megabytes);
  }
  std::printf("; free:");
  for (int k = 0; k < free; ++k) std::printf(" %d", allowed[k]);
  std::printf("\n");
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  while (!stop && (seconds <= 0 || std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("load: %.1f GB/s over %.0f s\n", static_cast<double>(bytes.load()) / elapsed / 1e9, elapsed);
  return 0;
}
