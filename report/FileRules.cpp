/*
 * Decides what a file name may be written as, and replaces files whole. ResolveFileTarget turns a
 * name into the entry at the end of its links, or into a refusal, and both checks and
 * ReplaceFileWhole start from its answer. From then on the resolved path is used for access, while
 * the name as given goes into messages. The checks return a refusal as a value; ReplaceFileWhole
 * throws it, and does its work under a FileWriteScope, which changes signal handling until it is
 * destroyed.
 */
#include "report/FileRules.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/Interrupt.h"

namespace {

namespace fs = std::filesystem;

// The folder a path lies in, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// A permission of the effective user, as the kernel judges it (ACLs, a
// read-only file system and an immutable flag included).
int AccessError(const std::string& path, int mode) {
  // AT_EACCESS asks for the effective user; without it the real user's rights would be judged,
  // which differ in a set-uid program.
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// Making or renaming an entry needs write and search permission on its folder. `path` picks the
// folder and `name` goes into the message; they differ when the name is a link.
std::optional<FileRefusal> FolderRefusal(const std::string& verb, const std::string& name, const std::string& path) {
  if (const int code = AccessError(FolderOf(path), W_OK | X_OK)) return Refusal(verb, name, code);
  return std::nullopt;
}

std::string RandomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[8] = {};
  // GRND_NONBLOCK makes the call fail rather than wait while the kernel's random pool is not
  // ready; a short result takes the same fallback.
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Good enough for a name that O_EXCL makes unique anyway.
    const unsigned long long mix = static_cast<unsigned long long>(::getpid()) * 2654435761ULL ^
                                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&mix)) ^
                                   static_cast<unsigned long long>(::time(nullptr));
    std::memcpy(bytes, &mix, sizeof bytes);
  }
  std::string suffix;
  // sizeof counts the closing zero, so the divisor is 62, not 63: a byte of 200 gives 200 % 62 =
  // 14, the letter 'o'.
  for (unsigned char b : bytes) suffix += letters[b % (sizeof letters - 1)];
  return suffix;
}

// A rename is a change to the folder, so the folder has to be flushed for it to survive a crash.
// Failures are ignored: the new file already stands under its name by then.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A file that may only grow or not change at all: it cannot be replaced.
bool AppendOnlyOrImmutable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file that cannot be opened for reading counts as not fixed, as does one whose file system
  // does not know these flags; later steps then give the error, if there is one.
  if (fd < 0) return false;
  int flags = 0;
  const bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
  ::close(fd);
  return fixed;
}


}  // namespace

int WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(put);
  }
  return 0;
}


// In /home/me, "./a/../b" becomes "/home/me/a/../b": ".." stays, since resolving it by text could
// be wrong across a link. If the working folder cannot be read, the name comes back unchanged.
std::string FullPath(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) return name;
  // "./x" reads as "x" beside the folder; nothing else is changed.
  std::string rest = name;
  while (rest.size() > 2 && rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
  if (rest == ".") return here.string();
  return (here / rest).string();
}

// Inode numbers are unique only within one device, so both numbers must match.
bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

FileRefusal NotRegularRefusal(const std::string& name, mode_t mode) {
  if (S_ISDIR(mode)) return Refusal("write", name, EISDIR);
  FileRefusal refusal{"write", FullPath(name), EINVAL, "Not a regular file"};
  if (S_ISFIFO(mode)) refusal.Reason = "It is a named pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) refusal.Reason = "It is a device, not a regular file";
  if (S_ISSOCK(mode)) refusal.Reason = "It is a socket, not a regular file";
  return refusal;
}

// Three results are possible: Refused is set; neither Refused nor Exists is set, so the name is
// free to create; or Exists is set and Path and Info describe the same entry. Callers must look at
// Refused first, because Path then still holds the unresolved name.
FileTarget ResolveFileTarget(const std::string& name) {
  FileTarget target;
  target.Path = name;
  if (::lstat(name.c_str(), &target.Info) != 0) {
    const int code = errno;
    if (code != ENOENT) target.Refused = Refusal(code == ENOTDIR ? "create" : "write", name, code);
    return target;
  }
  if (!S_ISLNK(target.Info.st_mode)) {
    target.Exists = true;
    return target;
  }
  // Walk the chain one link at a time, so that every link's owner is known.
  std::vector<uid_t> linkOwners;
  std::string path = name;
  struct stat info = target.Info;
  for (int hops = 0; S_ISLNK(info.st_mode); ++hops) {
    // Ends a circle such as a -> b -> a, which lstat on one link at a time would never report
    // itself.
    if (hops == 40) {
      target.Refused = Refusal("write", name, ELOOP);
      return target;
    }
    linkOwners.push_back(info.st_uid);
    std::error_code ec;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) {
      target.Refused = Refusal("write", name, ec.value());
      return target;
    }
    // A relative link counts from the folder the link lies in, not from the working folder: /tmp/a
    // -> ../etc/x gives /tmp/../etc/x.
    path = next.is_absolute() ? next.string() : (fs::path(FolderOf(path)) / next).string();
    if (::lstat(path.c_str(), &info) != 0) {
      const int code = errno;
      FileRefusal refusal = Refusal("create", name, code);
      if (code == ENOENT)
        refusal.Reason = "It is a symbolic link to " + FullPath(path) + ", which does not exist; it is not followed";
      target.Refused = refusal;
      return target;
    }
  }
  // Judged only after the walk, because the rule needs the owner of the final file. For user 1000,
  // a link of user 1001 passes if the file is also 1001's, but is refused if the file is root's.
  // One foreign link anywhere in the chain is enough to refuse.
  const uid_t user = ::geteuid();
  for (const uid_t owner : linkOwners)
    if (owner != user && owner != info.st_uid) {
      FileRefusal refusal = Refusal("write", name, EACCES);
      refusal.Reason = "It is a symbolic link of another user (uid " + std::to_string(owner) +
                       ") to a file that is not theirs; it is not followed";
      target.Refused = refusal;
      return target;
    }
  target.Path = path;
  target.Info = info;
  target.Exists = true;
  return target;
}

std::optional<FileRefusal> CheckAppendable(const std::string& name, bool deletedFirst) {
  if (deletedFirst) {
    // -C deletes a file or a link of that name, where its folder lets it;
    // the append then creates a new file there.
    // In a sticky folder (/tmp) only the owner of the file or of the folder
    // may delete it.
    struct stat info, folder;
    const uid_t user = ::geteuid();
    // The link itself is judged here, not its target, since deleting removes the link. If one
    // condition fails, the name goes through the ordinary checks below, as if nothing were
    // deleted.
    if (::lstat(name.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) &&
        AccessError(FolderOf(name), W_OK | X_OK) == 0 && ::stat(FolderOf(name).c_str(), &folder) == 0 &&
        (!(folder.st_mode & S_ISVTX) || user == 0 || info.st_uid == user || folder.st_uid == user))
      return std::nullopt;
  }
  const FileTarget target = ResolveFileTarget(name);
  if (target.Refused) return target.Refused;
  if (!target.Exists) return FolderRefusal("create", name, target.Path);
  if (!S_ISREG(target.Info.st_mode)) return NotRegularRefusal(name, target.Info.st_mode);
  // Already at the file-size limit: no block can follow.
  if (!WithinFileSizeLimit(static_cast<unsigned long long>(target.Info.st_size) + 1))
    return Refusal("write", name, EFBIG);
  // Opening it as the append will, without writing: the kernel's own answer,
  // an append-only flag and a read-only file system included.
  const int fd = ::open(target.Path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // The failed open does not tell which right is missing, so a second, read-only open decides
    // between "read" and "write". The first errno is kept because that open may overwrite it.
    const int code = errno;
    const int reader = ::open(target.Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reader < 0) return Refusal("read", name, errno);
    ::close(reader);
    return Refusal("write", name, code);
  }
  ::close(fd);
  return std::nullopt;
}

std::optional<FileRefusal> CheckReplaceable(const std::string& name) {
  const FileTarget target = ResolveFileTarget(name);
  if (target.Refused) return target.Refused;
  if (target.Exists) {
    if (!S_ISREG(target.Info.st_mode)) return NotRegularRefusal(name, target.Info.st_mode);
    // A rename asks only for rights on the folder, so the file's own write permission has to be
    // tested separately.
    if (const int code = AccessError(target.Path, W_OK)) return Refusal("write", name, code);
    if (AppendOnlyOrImmutable(target.Path)) return Refusal("write", name, EPERM);
  }
  // The folder matters for an existing file too, because the temporary file is created in it.
  return FolderRefusal(target.Exists ? "write" : "create", name, target.Path);
}

// A size equal to the limit fits: with a limit of 100, 100 passes and 101 does not. An unreadable
// limit counts as none.
bool WithinFileSizeLimit(unsigned long long size) {
  struct rlimit limit;
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

void ReplaceFileWhole(const std::string& name, const std::string& text) {
  const auto raise = [](const FileRefusal& r) { throw EFileError(r.Code, RefusalText(r)); };
  const FileTarget target = ResolveFileTarget(name);
  if (target.Refused) raise(*target.Refused);
  if (target.Exists && !S_ISREG(target.Info.st_mode)) raise(NotRegularRefusal(name, target.Info.st_mode));
  const std::string verb = target.Exists ? "write" : "create";
  if (target.Exists) {
    if (const int code = AccessError(target.Path, W_OK)) raise(Refusal("write", name, code));
    if (AppendOnlyOrImmutable(target.Path)) raise(Refusal("write", name, EPERM));
  }
  if (!WithinFileSizeLimit(text.size())) raise(Refusal(verb, name, EFBIG));

  // A second Ctrl-C waits until the file stands under its name (the signals
  // are held on this thread meanwhile anyway).
  const FileReplacementScope replacing;
  // Destroyed before `replacing`, and also when a step below throws, so the signal settings come
  // back on every way out.
  FileWriteScope scope;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // The temporary file lies in the target's own folder because rename cannot move a file across
    // file systems.
    temporary = target.Path + ".charpos-" + RandomSuffix();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    // Only a name already taken is worth another try; other errors would just repeat.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) raise(Refusal(verb, name, errno));
  int code = WriteAll(fd, text);
  // The open's 0666 is cut by the umask, so an existing file's mode is set explicitly, before the
  // rename shows the file under its name. The mask drops the type bits: 0100640 becomes 0640.
  if (code == 0 && target.Exists && ::fchmod(fd, target.Info.st_mode & 07777) != 0) code = errno;
  // Flushed before the rename; otherwise a crash could leave the name pointing at content that
  // never reached the disk.
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  // The descriptor is closed even after a failure, but an earlier error keeps its place as the
  // reason.
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::rename(temporary.c_str(), target.Path.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temporary.c_str());
    raise(Refusal(verb, name, code));
  }
  SyncFolder(target.Path);
}

struct FileWriteScope::Saved {
  sigset_t mask;
  struct sigaction fileSize;
};

FileWriteScope::FileWriteScope() : saved_(new Saved) {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, s);
  // The mask holds for this thread only, whereas ignoring SIGXFSZ below applies to the whole
  // process.
  pthread_sigmask(SIG_BLOCK, &ending, &saved_->mask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_->fileSize);
}

// The mask is restored last: a signal held meanwhile can be delivered at that moment, when the
// file-size handler is already back. Nested scopes must end in reverse order to restore the right
// state.
FileWriteScope::~FileWriteScope() {
  sigaction(SIGXFSZ, &saved_->fileSize, nullptr);
  pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
  delete saved_;
}

