#include "report/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr const char* TemporarySuffix = ".charpos-tmp";

// The old lines an append reads back into the caller's list. A larger file
// is appended to all the same, without holding its lines in memory: in a
// 32-bit process a report file of some gigabytes would not fit.
constexpr off_t LinesReadBackLimit = off_t{16} << 20;

// How long an append or a save waits for another program's lock before it
// says so; it then goes on waiting.
constexpr auto LockNoticeDelay = std::chrono::seconds(2);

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

// An append reads and writes the file, a save only writes it.
enum class Access { Append, Save };

// A regular file opened for writing and locked against the other appends
// and saves of this program.
struct LockedFile {
  FileDescriptor file;
  std::string path;  // the file itself: the name, or where its links end
  struct stat info {};
  bool created = false;  // made by this open, so removed again on a failure

  // What a failure to write it is called: the file was not there before.
  const char* WriteVerb() const { return created ? "create" : "write"; }
};

// Takes the file's lock; when another program holds it for longer than a
// moment, says so, naming the file, and goes on waiting: the run's results
// are worth more than the wait, and the other program's append or save
// takes a moment unless it is stopped (which the user can see and mend).
void WaitForLock(int fd, const std::string& fileName) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    // A file system without locks leaves the file unlocked; it is written
    // all the same.
    if (errno != EWOULDBLOCK) return;
    break;
  }
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  for (;;) {
    const timespec pause{0, 50 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (said) FileNotice(FullPath(fileName) + " is free again; writing it.");
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (!said && std::chrono::steady_clock::now() - start >= LockNoticeDelay) {
      FileNotice("waiting for " + FullPath(fileName) +
                 ": another program (another run of charpos?) has locked it while it writes it; "
                 "this run writes it as soon as that one is done.");
      said = true;
    }
  }
}

void OpenLocked(const std::string& fileName, Access access, LockedFile& locked) {
  // Non-blocking, so that a named pipe put in the file's place at the last
  // moment cannot block the open; the check for a regular file follows
  // before anything is read.
  const int flags =
      (access == Access::Append ? O_RDWR | O_APPEND : O_WRONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0;; ++attempt) {
    const bool retry = attempt < 100;
    locked.file.Close();
    locked.created = false;
    const FileTarget target = ResolveFileTarget(fileName);
    if (target.Refused) RaiseFileError(*target.Refused);
    if (target.Exists) {
      // A device is not even opened: opening one can have effects of its own.
      if (!S_ISREG(target.Info.st_mode)) RaiseFileError(NotRegularRefusal(fileName, target.Info.st_mode));
      locked.file.fd = ::open(target.Path.c_str(), flags);
      if (locked.file.fd < 0) {
        const int code = errno;
        // Removed or made a link meanwhile: look again.
        if ((code == ENOENT || code == ELOOP) && retry) continue;
        if (access == Access::Append) {
          // An append reads first: a file the user may not even read says so.
          FileDescriptor probe;
          probe.fd = ::open(target.Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
          if (probe.fd < 0) RaiseFileError(Refusal("open", fileName, errno));
        }
        RaiseFileError(Refusal("write", fileName, code));
      }
    } else {
      locked.file.fd = ::open(target.Path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (locked.file.fd < 0) {
        const int code = errno;
        if (code == EEXIST && retry) continue;  // made meanwhile by another program
        RaiseFileError(Refusal("create", fileName, code));
      }
      locked.created = true;
    }
    if (::fstat(locked.file.fd, &locked.info) != 0) RaiseFileError(Refusal("open", fileName, errno));
    if (!S_ISREG(locked.info.st_mode)) RaiseFileError(NotRegularRefusal(fileName, locked.info.st_mode));
    // Another file than the one the links were judged by: judge again.
    if (target.Exists && !SameEntry(locked.info, target.Info) && retry) continue;

    WaitForLock(locked.file.fd, fileName);
    // While this waited, another program may have replaced the file by a new
    // one or removed it: the name then stands for another file, and that is
    // the one to lock.
    const FileTarget now = ResolveFileTarget(fileName);
    if (!now.Refused && now.Exists && SameEntry(now.Info, locked.info)) {
      locked.path = now.Path;
    } else {
      if (retry) continue;
      locked.path = target.Path;
    }
    if (::fstat(locked.file.fd, &locked.info) != 0) RaiseFileError(Refusal("open", fileName, errno));
    return;
  }
}

// Removes the file this open made, after a failure: no empty file stays.
void RemoveCreated(const LockedFile& locked) {
  struct stat now;
  if (locked.created && ::lstat(locked.path.c_str(), &now) == 0 && SameEntry(now, locked.info))
    ::unlink(locked.path.c_str());
}

std::string ReadAll(int fd, size_t expected, const std::string& fileName) {
  std::string text(expected + 1, '\0');
  size_t done = 0;
  for (;;) {
    if (done == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(Refusal("read", fileName, errno));
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  text.resize(done);
  return text;
}

// The last byte of the file, or none for an empty file.
std::string LastByte(int fd, off_t size, const std::string& fileName) {
  if (size == 0) return {};
  char byte = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, &byte, 1, size - 1);
    if (got == 1) return std::string(1, byte);
    if (got < 0 && errno == EINTR) continue;
    RaiseFileError(Refusal("read", fileName, got < 0 ? errno : EIO));
  }
}

// What the old bytes need at their end so that new lines can follow them:
// the end of a last line that has none.
std::string LineEndToComplete(const std::string& lastByte) {
  if (lastByte.empty() || lastByte.back() == '\n') return {};
  return lastByte.back() == '\r' ? "\n" : "\r\n";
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

// The old bytes stay as they are, the new ones go after them through the
// descriptor opened for appending (so an append-only file takes them too).
// The file-size limit and a full disk refuse the write as a whole where that
// can be known beforehand; a failure part-way cuts the file back to its old
// end where the file allows it.
void AppendAtEnd(const LockedFile& locked, const std::string& fileName, const std::string& text) {
  const int fd = locked.file.fd;
  struct stat now;
  if (::fstat(fd, &now) != 0) RaiseFileError(Refusal("open", fileName, errno));
  const off_t end = now.st_size;
  if (!WithinFileSizeLimit(static_cast<unsigned long long>(end) + text.size()))
    RaiseFileError(Refusal(locked.WriteVerb(), fileName, EFBIG));
  // The blocks are reserved without changing the size, which an append-only
  // file allows; a file system that cannot reserve them is written all the same.
  if (!text.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, static_cast<off_t>(text.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    RaiseFileError(Refusal(locked.WriteVerb(), fileName, errno));
  FileWriteScope scope;
  int code = WriteAll(fd, text);
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (code != 0) {
    if (::ftruncate(fd, end) == 0) ::fsync(fd);
    RaiseFileError(Refusal(locked.WriteVerb(), fileName, code));
  }
}

// True when the file carries extended attributes (an ACL among them), which
// a new file put in its place would not have.
bool HasExtendedAttributes(int fd) { return ::flistxattr(fd, nullptr, 0) > 0; }

// Writes `text` to the fixed temporary file beside the file and renames it
// over the file. False, with nothing left behind, when that would lose
// something of the file: other hard links to it, its owner, group or mode
// (which the temporary file cannot always get), its extended attributes,
// or when the temporary file cannot be made at all; the file is then as it
// was. Raises when writing the temporary file fails.
bool ReplaceByRename(const LockedFile& locked, const std::string& fileName, const std::string& text) {
  if (locked.created || locked.info.st_nlink != 1 || HasExtendedAttributes(locked.file.fd)) return false;
  if (!WithinFileSizeLimit(text.size())) RaiseFileError(Refusal("write", fileName, EFBIG));
  const std::string temporary = locked.path + TemporarySuffix;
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
  FileWriteScope scope;
  int code = WriteAllAt(temp.fd, text, 0);
  if (code == 0 && ::fsync(temp.fd) != 0) code = errno;
  if (code == 0 && ::close(temp.Release()) != 0) code = errno;
  if (code == 0 && ::rename(temporary.c_str(), locked.path.c_str()) != 0) code = errno;
  if (code != 0) {
    temp.Close();
    ::unlink(temporary.c_str());
    RaiseFileError(Refusal("write", fileName, code));
  }
  const std::string folder = locked.path.substr(0, locked.path.find_last_of('/') + 1);
  FileDescriptor dir;
  dir.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

// Overwrites the file's content where it is. The disk space is reserved
// first, so that a full disk refuses the write before any old byte changes.
void RewriteInPlace(const LockedFile& locked, const std::string& fileName, const std::string& text) {
  if (!WithinFileSizeLimit(text.size())) RaiseFileError(Refusal(locked.WriteVerb(), fileName, EFBIG));
  const int fd = locked.file.fd;
  const off_t oldSize = locked.info.st_size;
  const off_t newSize = static_cast<off_t>(text.size());
  FileWriteScope scope;
  if (newSize > oldSize && ::fallocate(fd, 0, 0, newSize) != 0) {
    const int code = errno;
    if (code != EOPNOTSUPP && code != ENOSYS && code != EINVAL) {
      if (::ftruncate(fd, oldSize) == 0) ::fsync(fd);
      RaiseFileError(Refusal(locked.WriteVerb(), fileName, code));
    }
  }
  int code = WriteAllAt(fd, text, 0);
  if (code == 0 && newSize < oldSize && ::ftruncate(fd, newSize) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (code != 0) RaiseFileError(Refusal(locked.WriteVerb(), fileName, code));
}

// A temporary file that a killed earlier save left behind. Only the holder
// of the file's lock uses it, so it can go.
void RemoveStaleTemporary(const LockedFile& locked) { ::unlink((locked.path + TemporarySuffix).c_str()); }

}  // namespace

std::string TemporaryFileName(const std::string& fileName) {
  return ResolveFileTarget(fileName).Path + TemporarySuffix;
}

std::vector<std::string> ReadTextLines(const std::string& fileName) {
  FileDescriptor file;
  file.fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) RaiseFileError(Refusal("open", fileName, errno));
  struct stat info;
  if (::fstat(file.fd, &info) != 0) RaiseFileError(Refusal("open", fileName, errno));
  if (!S_ISREG(info.st_mode)) {
    FileRefusal refusal = NotRegularRefusal(fileName, info.st_mode);
    refusal.Verb = "read";
    RaiseFileError(refusal);
  }
  // Not while an append of this program is half done.
  while (::flock(file.fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  return SplitTextLines(ReadAll(file.fd, static_cast<size_t>(info.st_size), fileName));
}

void AppendTextLines(const std::string& fileName, std::vector<std::string>& lines,
                     const std::function<void(std::vector<std::string>&)>& addLines) {
  LockedFile locked;
  OpenLocked(fileName, Access::Append, locked);
  try {
    RemoveStaleTemporary(locked);
    const off_t oldSize = locked.info.st_size;
    std::string last;
    if (oldSize <= LinesReadBackLimit) {
      const std::string old = ReadAll(locked.file.fd, static_cast<size_t>(oldSize), fileName);
      lines = SplitTextLines(old);
      if (!old.empty()) last = old.substr(old.size() - 1);
    } else {
      lines.clear();
      last = LastByte(locked.file.fd, oldSize, fileName);
    }
    const size_t oldCount = lines.size();
    addLines(lines);
    const std::string added =
        JoinTextLines(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(oldCount), lines.end()));
    // The old bytes are never rewritten, whatever their line ends: the new
    // lines follow them, and read back as lines all the same.
    AppendAtEnd(locked, fileName, LineEndToComplete(last) + added);
  } catch (...) {
    RemoveCreated(locked);
    throw;
  }
}

void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines) {
  LockedFile locked;
  OpenLocked(fileName, Access::Save, locked);
  try {
    RemoveStaleTemporary(locked);
    const std::string text = JoinTextLines(lines);
    if (!ReplaceByRename(locked, fileName, text)) RewriteInPlace(locked, fileName, text);
  } catch (...) {
    RemoveCreated(locked);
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
