#include "benchmark/StableFigure.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include "candidates/CandidateRegistry.h"
#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/TimingCore.h"
#include "candidates/CharPosFunction.h"
#include "platform/Environment.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/Interrupt.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"

namespace {

// The timed calls go to the candidate bare; one guarded call per sought
// character first, so that a candidate that breaks the contract on every
// call fails here; the measurements see a break on any call.
void CheckContractOn(const char* str) {
  TakeContractBreaks();
  CallCandidate(CurrentCandidate, 'T', str);
  CallCandidate(CurrentCandidate, 'X', str);
  if (const uint32_t breaks = TakeContractBreaks()) throw EFailure(ContractBreakText(breaks));
  if (const std::string changed = TakeStateBreakText(); !changed.empty()) throw EFailure(changed);
}

int64_t MeasureStableCalls(const char* str, volatile int32_t* last) {
  return MeasureCandidateCalls(str, StableCallCount, last);
}

}  // namespace

StableFigure StableFigureOf(const StablePasses& passes, int64_t frequency) {
  if (passes.Elapsed.empty()) throw EFailure("No measurement passes");
  if (frequency <= 0) throw EFailure("The counter frequency is not positive");
  std::vector<int64_t> least(BenchmarkStringCount, BenchLeastStart);
  for (const auto& pass : passes.Elapsed) {
    if (static_cast<int>(pass.size()) != BenchmarkStringCount) throw EFailure("A measurement pass misses strings");
    for (int i = 0; i < BenchmarkStringCount; ++i) least[i] = std::min(least[i], pass[i]);
  }
  StableFigure figure;
  figure.Passes = static_cast<int>(passes.Elapsed.size());
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    const double ticks = static_cast<double>(least[i - 1]) * (static_cast<double>(BenchCallCount) / StableCallCount);
    const double point = static_cast<double>(BenchScale) * (ticks / static_cast<double>(frequency));
    figure.Points.push_back(point);
    figure.Total += point / i;
  }
  return figure;
}

std::vector<std::vector<int>> StablePassOrders(int passes, int processor) {
  std::mt19937 shuffle(20250101u + static_cast<unsigned>(processor));
  std::vector<std::vector<int>> orders;
  std::vector<int> order(BenchmarkStringCount);
  std::iota(order.begin(), order.end(), 0);
  for (int p = 0; p < passes; ++p) {
    std::shuffle(order.begin(), order.end(), shuffle);
    orders.push_back(order);
  }
  return orders;
}

namespace {

std::vector<std::vector<int64_t>> MeasurePasses(const std::vector<std::vector<int>>& orders) {
  std::vector<std::vector<int64_t>> passes;
  volatile int32_t last = 0;
  for (const std::vector<int>& order : orders) {
    // The signal mask and handlers once per pass: a measurement here is
    // short, and the system calls would weigh on it.
    const SignalStateCheck signals;
    std::vector<int64_t> elapsed(BenchmarkStringCount);
    for (int index : order) {
      // Between measurements: a Ctrl-C ends the passes on every thread.
      ThrowIfInterrupted();
      elapsed[index] = MeasureStableCalls(BenchmarkStrings[index].Data(), &last);
    }
    if (const std::string changed = signals.Changes(); !changed.empty()) throw EFailure(changed);
    passes.push_back(std::move(elapsed));
  }
  return passes;
}

}  // namespace

std::vector<int> StableHelperProcessors(int count) {
  std::vector<int> allowed = AllowedProcessors();
  const int own = CurrentProcessor();
  const auto at = std::find(allowed.begin(), allowed.end(), own);
  // Start right after the calling processor, so that the picks lie as far
  // from it as from each other.
  if (at != allowed.end()) {
    std::rotate(allowed.begin(), at, allowed.end());
    allowed.erase(allowed.begin());
  }
  std::vector<int> helpers;
  const int n = static_cast<int>(allowed.size());
  count = std::min(count, n);
  for (int k = 1; k <= count; ++k) helpers.push_back(allowed[(k * (n + 1)) / (count + 1) - 1]);
  return helpers;
}

StablePasses MeasureStablePasses(int passes, const std::vector<int>& helpers) {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount)
    throw EFailure("Benchmark strings not built");
  if (passes < 1) throw EFailure("No measurement passes");
  {
    const SignalStateCheck signals;
    for (const CountedString& s : BenchmarkStrings) CheckContractOn(s.Data());
    if (const std::string changed = signals.Changes(); !changed.empty()) throw EFailure(changed);
  }

  // Every thread of the measurement on a processor of its own for as long as
  // it lasts: the calling thread stays where it is unless that is a helper's.
  const CallingThreadPin pin(helpers);
  // The helpers start together with the calling thread: each is pinned,
  // raised and ready first, so that all measure the same stretch of time.
  struct Helper {
    std::vector<std::vector<int64_t>> Passes;
    std::exception_ptr Error;
  };
  std::vector<Helper> results(helpers.size());
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  const uint16_t controlWord = GetX87ControlWord();
  std::vector<std::thread> threads;
  for (size_t h = 0; h < helpers.size(); ++h)
    threads.emplace_back([&, h] {
      PinCallingThread(helpers[h]);
      SetCurrentThreadPriority(ThreadPriority::Highest);
      SetX87ControlWord(controlWord);
      PrepareThreadForGuardedCalls();
      ++ready;
      while (!go.load()) std::this_thread::yield();
      try {
        FaultGuard guard;
        results[h].Passes = MeasurePasses(StablePassOrders(passes, static_cast<int>(h) + 1));
      } catch (...) {
        results[h].Error = std::current_exception();
      }
    });
  StablePasses result;
  std::exception_ptr ownError;
  while (ready.load() < static_cast<int>(helpers.size())) std::this_thread::yield();
  go = true;
  try {
    result.Elapsed = MeasurePasses(StablePassOrders(passes));
  } catch (...) {
    ownError = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  if (ownError) std::rethrow_exception(ownError);
  for (size_t h = 0; h < helpers.size(); ++h) {
    if (results[h].Error) std::rethrow_exception(results[h].Error);
    for (auto& pass : results[h].Passes) result.Elapsed.push_back(std::move(pass));
  }
  result.Processors = helpers;
  return result;
}

StableFigure TimeStableFigure(int64_t frequency, int passes, const std::vector<int>& helpers) {
  return StableFigureOf(MeasureStablePasses(passes, helpers), frequency);
}
