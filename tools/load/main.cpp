// A known background load for timing measurements: a memory-streaming loop
// (read, add, write back, over a buffer far larger than the caches) on every
// allowed processor but the first --free ones, each thread pinned to its
// processor, until --seconds have passed or the process is stopped.
//
// Usage: load [--free N] [--seconds S] [--megabytes M]
// (--help lists the defaults; a buffer of at most 2047 MB: a 32-bit process)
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
#include "tools/common/ToolOptions.h"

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
    "have passed or the process is stopped (Ctrl-C, SIGTERM).\n";

int main(int argc, char** argv) {
  const std::vector<int> allowed = AllowedProcessors();
  const ToolCommandLine tool{
      "load", Usage, About,
      ToolOptions({
          LongOptionSpec{"free", LongOptionKind::Value, "N", "processors left free, default {free.default}"}
              .Whole(0, static_cast<int>(allowed.size()) - 1)
              .Defaults(3),
          LongOptionSpec{"seconds", LongOptionKind::Value, "S", "how long, default until stopped"}.Real(0, 1e6),
          LongOptionSpec{"megabytes", LongOptionKind::Value, "M",
                         "buffer per thread, default {megabytes.default} (at most {megabytes.most})"}
              .Whole(1, 2047)
              .Defaults(64),
      })};
  int free = 0;
  double seconds = 0;
  size_t megabytes = 0;
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    // The default may be more than a small machine has: said below.
    free = arguments.Whole("free");
    if (arguments.Has("seconds")) seconds = arguments.Real("seconds");
    megabytes = static_cast<size_t>(arguments.Whole("megabytes"));
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  if (free >= static_cast<int>(allowed.size())) {
    std::fprintf(stderr, "load: --free needs 0 to %zu here: the default is more than this machine allows\n",
                 allowed.size() - 1);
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
