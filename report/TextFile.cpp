#include "report/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* TemporarySuffix = ".charpos-tmp";

// The reason given for a file system entry that is neither a regular file
// nor a folder (a named pipe, a device, a socket).
constexpr const char* NotRegularReason = "Not a regular file";

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, int code,
                                 const char* reason = nullptr) {
  throw EFileError(code, std::string(what) + " file \"" + fileName + "\". " + (reason ? reason : std::strerror(code)));
}

// Closes the descriptor on every path out (which also drops its lock).
struct FileDescriptor {
  int fd = -1;
  FileDescriptor() = default;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int Release() {
    const int result = fd;
    fd = -1;
    return result;
  }
};

// The file the name stands for: a symbolic link is followed, so that a
// rename replaces the file it points to and the link stays a link.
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

// An append reads and writes the file, a save only writes it.
enum class Access { Append, Save };

// A folder, a named pipe or a device where the file should be. Reading one
// could block for good or read something that is no report.
[[noreturn]] void RaiseNotRegular(const std::string& fileName, Access access, mode_t mode) {
  const char* what = access == Access::Append ? "Cannot read" : "Cannot create";
  if (S_ISDIR(mode)) RaiseFileError(what, fileName, EISDIR);
  RaiseFileError(what, fileName, EINVAL, NotRegularReason);
}

// Says why opening the file for writing failed with errno `code`.
[[noreturn]] void RaiseRefusedOpen(const std::string& fileName, Access access, int code) {
  struct stat info;
  if (::stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) RaiseNotRegular(fileName, access, info.st_mode);
  if (access == Access::Append) {
    // An append reads first: a file the user may not even read says so.
    FileDescriptor probe;
    probe.fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe.fd < 0) RaiseFileError("Cannot open", fileName, errno);
  }
  RaiseFileError("Cannot create", fileName, code);
}

// A regular file opened for writing and locked against the other appends
// and saves of this program.
struct LockedFile {
  FileDescriptor file;
  struct stat info {};
  bool created = false;  // made by this open, so removed again on a failure
};

void OpenLocked(const std::string& fileName, Access access, LockedFile& locked) {
  // Non-blocking, so that opening a named pipe returns at once; the check
  // for a regular file follows before anything is read.
  const int flags = (access == Access::Append ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0;; ++attempt) {
    locked.file.Close();
    locked.created = false;
    // A device is not even opened: opening one can have effects of its own.
    struct stat before;
    if (::stat(fileName.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
      RaiseNotRegular(fileName, access, before.st_mode);
    locked.file.fd = ::open(fileName.c_str(), flags);
    if (locked.file.fd < 0) {
      const int code = errno;
      if (code != ENOENT) RaiseRefusedOpen(fileName, access, code);
      locked.file.fd = ::open(fileName.c_str(), flags | O_CREAT | O_EXCL, 0666);
      locked.created = locked.file.fd >= 0;
      // Made meanwhile by another program, or a symbolic link to no file.
      if (locked.file.fd < 0 && errno == EEXIST) locked.file.fd = ::open(fileName.c_str(), flags | O_CREAT, 0666);
      if (locked.file.fd < 0) RaiseFileError("Cannot create", fileName, errno);
    }
    if (::fstat(locked.file.fd, &locked.info) != 0) RaiseFileError("Cannot open", fileName, errno);
    if (!S_ISREG(locked.info.st_mode)) RaiseNotRegular(fileName, access, locked.info.st_mode);

    // A file system without locks leaves the file unlocked; it is written
    // all the same.
    while (::flock(locked.file.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // While this waited, another program may have replaced the file by a new
    // one or removed it: the name then stands for another file, and that is
    // the one to lock.
    struct stat now;
    const bool same = ::stat(fileName.c_str(), &now) == 0 && now.st_dev == locked.info.st_dev &&
                      now.st_ino == locked.info.st_ino;
    if (!same && attempt < 100) continue;
    if (::fstat(locked.file.fd, &locked.info) != 0) RaiseFileError("Cannot open", fileName, errno);
    return;
  }
}

// Removes the file this open made, after a failure: no empty file stays.
void RemoveCreated(const LockedFile& locked, const std::string& fileName) {
  struct stat now;
  if (locked.created && ::stat(fileName.c_str(), &now) == 0 && now.st_dev == locked.info.st_dev &&
      now.st_ino == locked.info.st_ino)
    ::unlink(fileName.c_str());
}

std::string ReadAll(int fd, const std::string& fileName) {
  struct stat info;
  size_t capacity = 65536;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) capacity = static_cast<size_t>(info.st_size) + 1;
  std::string text(capacity, '\0');
  size_t done = 0;
  for (;;) {
    if (done == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseFileError("Cannot read", fileName, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  text.resize(done);
  return text;
}

// True when every line end in `text` is a CR LF, but for the last line,
// which may lack its end or have only the CR of it: JoinTextLines then makes
// of its lines `text` followed by LineEndToComplete(text).
bool HasCrLfLineEnds(const std::string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\r') {
      if (i + 1 < n && text[i + 1] != '\n') return false;
      ++i;
    } else if (text[i] == '\n') {
      return false;
    }
  }
  return true;
}

// What the old bytes need at their end so that new lines can follow them:
// the end of a last line that has none.
std::string LineEndToComplete(const std::string& text) {
  if (text.empty() || text.back() == '\n') return {};
  return text.back() == '\r' ? "\n" : "\r\n";
}

// A file of `size` bytes stays within the file-size limit. Checked before
// writing, so that the limit refuses the write as a whole instead of cutting
// it short (and ending the program by its signal).
void CheckSizeLimit(const std::string& fileName, size_t size) {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
    RaiseFileError("Cannot write", fileName, EFBIG);
}

// Writes all of `text` at `offset`; returns 0 or the errno of the failure.
int WriteAllAt(int fd, const std::string& text, off_t offset) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(put);
  }
  return 0;
}

// The old bytes stay as they are, the new ones go after them. A failure
// cuts the file back to its old end.
void AppendInPlace(const LockedFile& locked, const std::string& fileName, size_t oldSize, const std::string& text) {
  CheckSizeLimit(fileName, oldSize + text.size());
  const off_t end = static_cast<off_t>(oldSize);
  int code = WriteAllAt(locked.file.fd, text, end);
  if (code == 0 && ::fsync(locked.file.fd) != 0) code = errno;
  if (code != 0) {
    if (::ftruncate(locked.file.fd, end) == 0) ::fsync(locked.file.fd);
    RaiseFileError("Cannot write", fileName, code);
  }
}

void SyncFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  FileDescriptor dir;
  dir.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
}

// Writes `text` to the fixed temporary file beside the file and renames it
// over the file. False, with nothing left behind, when that would lose
// something of the file: other hard links to it, its owner, group or mode
// (which the temporary file cannot always get), or when the temporary file
// cannot be made at all; the file is then as it was. Raises when writing the
// temporary file fails.
bool ReplaceByRename(const LockedFile& locked, const std::string& fileName, const std::string& text) {
  if (locked.created || locked.info.st_nlink != 1) return false;
  CheckSizeLimit(fileName, text.size());
  const std::string target = TargetPath(fileName);
  const std::string temporary = target + TemporarySuffix;
  FileDescriptor temp;
  temp.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (temp.fd < 0) return false;
  struct stat made;
  const bool sameOwner = ::fstat(temp.fd, &made) == 0 &&
                         ((made.st_uid == locked.info.st_uid && made.st_gid == locked.info.st_gid) ||
                          ::fchown(temp.fd, locked.info.st_uid, locked.info.st_gid) == 0);
  if (!sameOwner || ::fchmod(temp.fd, locked.info.st_mode & 07777) != 0) {
    temp.Close();
    ::unlink(temporary.c_str());
    return false;
  }
  int code = WriteAllAt(temp.fd, text, 0);
  if (code == 0 && ::fsync(temp.fd) != 0) code = errno;
  if (code == 0 && ::close(temp.Release()) != 0) code = errno;
  if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    temp.Close();
    ::unlink(temporary.c_str());
    RaiseFileError("Cannot write", fileName, code);
  }
  SyncFolderOf(target);
  return true;
}

// Overwrites the file's content where it is. The disk space is reserved
// first, so that a full disk refuses the write before any old byte changes.
void RewriteInPlace(const LockedFile& locked, const std::string& fileName, const std::string& text) {
  CheckSizeLimit(fileName, text.size());
  const int fd = locked.file.fd;
  const off_t oldSize = locked.info.st_size;
  const off_t newSize = static_cast<off_t>(text.size());
  if (newSize > oldSize && ::fallocate(fd, 0, 0, newSize) != 0) {
    const int code = errno;
    if (code != EOPNOTSUPP && code != ENOSYS && code != EINVAL) {
      if (::ftruncate(fd, oldSize) == 0) ::fsync(fd);
      RaiseFileError("Cannot write", fileName, code);
    }
  }
  int code = WriteAllAt(fd, text, 0);
  if (code == 0 && newSize < oldSize && ::ftruncate(fd, newSize) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (code != 0) RaiseFileError("Cannot write", fileName, code);
}

// A temporary file that a killed earlier write left behind. Only the holder
// of the file's lock uses it, so it can go.
void RemoveStaleTemporary(const std::string& fileName) { ::unlink(TemporaryFileName(fileName).c_str()); }

}  // namespace

std::string TemporaryFileName(const std::string& fileName) { return TargetPath(fileName) + TemporarySuffix; }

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
  file.fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) RaiseFileError("Cannot open", fileName, errno);
  struct stat info;
  if (::fstat(file.fd, &info) != 0) RaiseFileError("Cannot open", fileName, errno);
  if (!S_ISREG(info.st_mode)) RaiseNotRegular(fileName, Access::Append, info.st_mode);
  // Not while an append of this program is half done.
  while (::flock(file.fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  return SplitTextLines(ReadAll(file.fd, fileName));
}

void AppendTextLines(const std::string& fileName, std::vector<std::string>& lines,
                     const std::function<void(std::vector<std::string>&)>& addLines) {
  LockedFile locked;
  OpenLocked(fileName, Access::Append, locked);
  try {
    RemoveStaleTemporary(fileName);
    const std::string old = ReadAll(locked.file.fd, fileName);
    lines = SplitTextLines(old);
    const size_t oldCount = lines.size();
    addLines(lines);
    const std::string added =
        JoinTextLines(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(oldCount), lines.end()));
    // Other line ends than CR LF are made CR LF when the file can be replaced
    // whole, safely. Otherwise they stay: the new lines follow the old bytes,
    // which read back as the same lines, rather than risk the old lines by
    // overwriting them in place.
    if (!HasCrLfLineEnds(old) && ReplaceByRename(locked, fileName, JoinTextLines(lines))) return;
    AppendInPlace(locked, fileName, old.size(), LineEndToComplete(old) + added);
  } catch (...) {
    RemoveCreated(locked, fileName);
    throw;
  }
}

void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines) {
  LockedFile locked;
  OpenLocked(fileName, Access::Save, locked);
  try {
    RemoveStaleTemporary(fileName);
    const std::string text = JoinTextLines(lines);
    if (!ReplaceByRename(locked, fileName, text)) RewriteInPlace(locked, fileName, text);
  } catch (...) {
    RemoveCreated(locked, fileName);
    throw;
  }
}

std::string DeleteFileOnly(const std::string& fileName) {
  struct stat info;
  if (::lstat(fileName.c_str(), &info) != 0) return {};
  if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
    ::unlink(fileName.c_str());
    return {};
  }
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a named pipe";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "another kind of entry";
}
