#include "benchmark/BenchmarkStrings.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Failure.h"
#include "platform/GuardedPages.h"

std::vector<CountedString> BenchmarkStrings;

namespace {

// The pages the strings lie in: read-only from the moment they are built, so
// that no candidate can change what every row is timed on (a write faults
// and fails the row that made it).
void* stringPages = nullptr;
size_t stringPagesSize = 0;

// Where the heap would put consecutive blocks: 16-byte aligned, each taking
// its size plus a 4-byte header, rounded up to 16. The characters then start
// at 8 modulo 16 as in a heap string.
size_t BlockStride(int32_t length) { return (CountedStringAllocationSize(length) + 4 + 15) & ~size_t{15}; }

}  // namespace

void BuildBenchmarkStrings() {
  ReleaseBenchmarkStrings();
  std::vector<std::string> texts;
  texts.reserve(BenchmarkStringCount);
  // The prefix grows by one 'A' in front each step; the suffix of 'X' grows by
  // one and starts over after every 17th string.
  std::string prefix = "T";
  std::string suffix;
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    texts.push_back(prefix + suffix);
    suffix += 'X';
    if (i % 17 == 0) suffix.clear();
    prefix.insert(prefix.begin(), 'A');
  }
  size_t size = 16;
  for (const std::string& text : texts) size += BlockStride(static_cast<int32_t>(text.size()));
  const size_t page = GuardedPages::PageSize();
  size = (size + page - 1) / page * page;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) RaiseOSError(errno, "mmap");
  char* block = static_cast<char*>(memory) + 16;
  std::vector<CountedString> strings;
  strings.reserve(BenchmarkStringCount);
  for (const std::string& text : texts) {
    const auto length = static_cast<int32_t>(text.size());
    const int32_t referenceCount = 1;
    std::memcpy(block, &referenceCount, 4);
    std::memcpy(block + 4, &length, 4);
    std::memcpy(block + 8, text.data(), text.size());  // the zero and the slack stay zero
    strings.push_back(CountedString::Placed(block + 8, length));
    block += BlockStride(length);
  }
  if (mprotect(memory, size, PROT_READ) != 0) {
    const int code = errno;
    munmap(memory, size);
    RaiseOSError(code, "mprotect");
  }
  stringPages = memory;
  stringPagesSize = size;
  BenchmarkStrings = std::move(strings);
}

void ReleaseBenchmarkStrings() {
  BenchmarkStrings.clear();
  BenchmarkStrings.shrink_to_fit();
  if (stringPages) munmap(stringPages, stringPagesSize);
  stringPages = nullptr;
  stringPagesSize = 0;
}
