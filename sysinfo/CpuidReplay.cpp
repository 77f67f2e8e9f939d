#include "sysinfo/CpuidReplay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace {

// 1 to 8 hexadecimal digits, nothing else.
bool ParseHex(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    value = value << 4 | digit;
  }
  return true;
}

bool ParseRegister(const std::string& token, const char* name, uint32_t& value) {
  const std::string prefix = std::string(name) + "=";
  return token.rfind(prefix, 0) == 0 && ParseHex(token.substr(prefix.size()), value);
}

}  // namespace

ReplayCpuidSource::ReplayCpuidSource(const ReplayCpuidSource& other) : CpuidSource() {
  std::lock_guard lock(other.mutex_);
  answers_ = other.answers_;
}

ReplayCpuidSource& ReplayCpuidSource::operator=(const ReplayCpuidSource& other) {
  if (this != &other) {
    std::scoped_lock lock(mutex_, other.mutex_);
    answers_ = other.answers_;
  }
  return *this;
}

void ReplayCpuidSource::Add(uint32_t leaf, const CpuidRegisters& answer) {
  std::lock_guard lock(mutex_);
  answers_[leaf].Lines.push_back(answer);
}

bool ReplayCpuidSource::HasAnswer(uint32_t leaf) const {
  std::lock_guard lock(mutex_);
  auto it = answers_.find(leaf);
  return it != answers_.end() && !it->second.Lines.empty();
}

CpuidRegisters ReplayCpuidSource::Query(uint32_t leaf) {
  std::lock_guard lock(mutex_);
  auto it = answers_.find(leaf);
  if (it == answers_.end() || it->second.Lines.empty()) return {};
  Answers& a = it->second;
  const CpuidRegisters answer = a.Lines[a.Next];
  a.Next = (a.Next + 1) % a.Lines.size();
  return answer;
}

ReplayCpuidSource ReplayCpuidSource::Parse(const std::string& text, const std::string& fileName) {
  ReplayCpuidSource source;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    if (tokens.empty()) continue;
    uint32_t leaf;
    CpuidRegisters r;
    const bool ok = tokens.size() == 6 && tokens[0] == "leaf" && ParseHex(tokens[1], leaf) &&
                    ParseRegister(tokens[2], "eax", r.Eax) && ParseRegister(tokens[3], "ebx", r.Ebx) &&
                    ParseRegister(tokens[4], "ecx", r.Ecx) && ParseRegister(tokens[5], "edx", r.Edx);
    if (!ok) {
      throw ECpuidDumpError(fileName + ":" + std::to_string(number) +
                            ": expected \"leaf LLLLLLLL eax=XXXXXXXX ebx=XXXXXXXX ecx=XXXXXXXX edx=XXXXXXXX\"");
    }
    source.answers_[leaf].Lines.push_back(r);
  }
  // Without a single answer the replay would describe a processor that
  // answers nothing: all zeros, which looks like a result but is none.
  if (source.answers_.empty()) {
    throw ECpuidDumpError(fileName +
                          ": no CPUID answers in it (expected lines \"leaf LLLLLLLL eax=XXXXXXXX ebx=XXXXXXXX "
                          "ecx=XXXXXXXX edx=XXXXXXXX\")");
  }
  return source;
}

ReplayCpuidSource ReplayCpuidSource::FromFile(const std::string& fileName) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseOSError(errno, fileName);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat status;
  if (fstat(fd, &status) != 0) RaiseOSError(errno, fileName);
  if (S_ISDIR(status.st_mode)) throw ECpuidDumpError(fileName + ": is a folder, not a CPUID dump file");
  // Read at most one byte more than a dump may have, so that a huge file (or
  // an endless one such as a device) is refused by name instead of being
  // taken into memory whole.
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseOSError(errno, fileName);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > MaxDumpBytes) {
      throw ECpuidDumpError(fileName + ": larger than 4 MB, too big for a CPUID dump");
    }
  }
  return Parse(content, fileName);
}
