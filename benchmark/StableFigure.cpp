#include "benchmark/StableFigure.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "app/CandidateRegistry.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CharPosFunction.h"
#include "platform/Failure.h"
#include "platform/GuardedCall.h"

namespace {

// The timed calls go to the candidate bare; one guarded call per sought
// character first, so that a candidate that does not hand back the caller's
// registers fails here instead of derailing the measurement.
void CheckContractOn(const char* str) {
  TakeContractBreaks();
  CallCandidate(CurrentCandidate, 'T', str);
  CallCandidate(CurrentCandidate, 'X', str);
  if (TakeContractBreaks() != 0) throw EFailure("The candidate does not keep the registers of the calling contract");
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
    const double point =
        static_cast<double>(BenchScale) * (static_cast<double>(least[i - 1]) / static_cast<double>(frequency));
    figure.Points.push_back(point);
    figure.Total += point / i;
  }
  return figure;
}

std::vector<std::vector<int>> StablePassOrders(int passes) {
  std::mt19937 shuffle(20250101u);
  std::vector<std::vector<int>> orders;
  std::vector<int> order(BenchmarkStringCount);
  std::iota(order.begin(), order.end(), 0);
  for (int p = 0; p < passes; ++p) {
    std::shuffle(order.begin(), order.end(), shuffle);
    orders.push_back(order);
  }
  return orders;
}

StablePasses MeasureStablePasses(int passes) {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount)
    throw EFailure("Benchmark strings not built");
  if (passes < 1) throw EFailure("No measurement passes");
  for (const CountedString& s : BenchmarkStrings) CheckContractOn(s.Data());
  StablePasses result;
  volatile int32_t last = 0;
  for (const std::vector<int>& order : StablePassOrders(passes)) {
    std::vector<int64_t> elapsed(BenchmarkStringCount);
    for (int index : order) elapsed[index] = MeasureBenchmarkCalls(BenchmarkStrings[index].Data(), &last);
    result.Elapsed.push_back(std::move(elapsed));
  }
  return result;
}

StableFigure TimeStableFigure(int64_t frequency, int passes) {
  return StableFigureOf(MeasureStablePasses(passes), frequency);
}
