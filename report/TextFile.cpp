#include "report/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, int code) {
  throw EFileError(code, std::string(what) + " file \"" + fileName + "\". " + std::strerror(code));
}

// Closes the descriptor on every path out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int result = fd;
    fd = -1;
    return result;
  }
};

// The file the name stands for: a symbolic link is followed, so the rename
// replaces the file it points to and the link stays a link.
std::string TargetPath(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path path(fileName);
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, ec); ++hops) {
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path.string();
}

}  // namespace

bool FileExists(const std::string& fileName) {
  struct stat info;
  return ::stat(fileName.c_str(), &info) == 0;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text, start, end - start);
    if (end < n && text[end] == '\r') ++end;
    if (end < n && text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string text;
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> ReadTextLines(const std::string& fileName) {
  FileDescriptor file;
  file.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) RaiseFileError("Cannot open", fileName, errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseFileError("Cannot read", fileName, errno);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return SplitTextLines(text);
}

void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines) {
  const std::string target = TargetPath(fileName);
  const std::string text = JoinTextLines(lines);

  // The replacement gets the old file's permissions, a new file the usual
  // ones for a document (0666 less the umask).
  mode_t mode;
  struct stat old;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  std::string temporary = target + ".tmpXXXXXX";
  FileDescriptor file;
  file.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (file.fd < 0) RaiseFileError("Cannot create", fileName, errno);

  auto fail = [&](int code) {
    ::close(file.Release());
    ::unlink(temporary.c_str());
    RaiseFileError("Cannot write", fileName, code);
  };
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(file.fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<size_t>(put);
  }
  if (::fchmod(file.fd, mode) != 0) fail(errno);
  if (::fsync(file.fd) != 0) fail(errno);
  if (::close(file.Release()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    RaiseFileError("Cannot write", fileName, code);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    RaiseFileError("Cannot create", fileName, code);
  }
}
