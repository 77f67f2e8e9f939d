#pragma once
// The rules every file this program writes follows, whoever runs it and
// wherever its name points (the report files, saved copies of the pane, the
// exports):
//
//  - A symbolic link is followed only when it belongs to the user running
//    the program or to the owner of the file it ends at, as the kernel's
//    protected-symlinks rule has it: a link that someone else planted in a
//    shared folder cannot turn a write of root's against /etc/passwd. A link
//    to nothing is refused, not followed to create a file wherever it
//    points. Both refusals name the link.
//  - Only regular files are written: a folder, a named pipe or a device is
//    refused before it is opened (opening a pipe can block for good, opening
//    a device can have effects of its own).
//  - Messages name the file by its full path and say "write" for a file that
//    is there and "create" for one that is not.
//  - A write past the file-size limit fails with "File too large" instead of
//    ending the program by its signal.
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/Failure.h"

// A file that cannot be read or written. The message names the file and the
// reason, e.g. Cannot write file "/home/me/x.txt". Permission denied
class EFileError : public EOSError {
 public:
  using EOSError::EOSError;
};

// Why a file cannot be read or written: what could not be done to it
// ("write", "create", "read", "open"), its full path, the errno and the
// reason's text (the errno's text unless said otherwise).
struct FileRefusal {
  std::string Verb;
  std::string Path;
  int Code = 0;
  std::string Reason;
};

// A refusal for errno `code` with its system text.
FileRefusal Refusal(const std::string& verb, const std::string& name, int code);
// Cannot write file "/full/path". Permission denied -- the text of the file
// error a report file or a saved pane raises.
std::string FileErrorText(const FileRefusal& refusal);
// cannot write /full/path: Permission denied -- the text of the refusals the
// program says itself (exports, the checks before a run).
std::string RefusalText(const FileRefusal& refusal);
// Raises EFileError with FileErrorText.
[[noreturn]] void RaiseFileError(const FileRefusal& refusal);

// `name` with the working folder before it when it is relative; nothing else
// of it is resolved.
std::string FullPath(const std::string& name);

// What a file name stands for under the link rule above.
struct FileTarget {
  std::string Path;     // the file to open: the name, or the end of its links
  bool Exists = false;  // Path names an entry; Info is its lstat
  struct stat Info {};
  std::optional<FileRefusal> Refused;  // the name must not be written at all
};
FileTarget ResolveFileTarget(const std::string& name);

// The same file system entry.
bool SameEntry(const struct stat& a, const struct stat& b);

// The refusal for writing over an entry that is no regular file.
FileRefusal NotRegularRefusal(const std::string& name, mode_t mode);

// Whether a report file of that name can be appended to (read, written and
// created when missing) by this user, found without writing or creating
// anything; `deletedFirst`: the run deletes the file before it appends (-C).
std::optional<FileRefusal> CheckAppendable(const std::string& name, bool deletedFirst = false);
// Whether a file of that name can be replaced whole (ReplaceFileWhole).
std::optional<FileRefusal> CheckReplaceable(const std::string& name);

// Writes `text` as the whole new content of the file `name` stands for: into
// a new file beside it (a name of its own, opened exclusively and never
// through a link), flushed, then renamed over it, so that the file holds its
// old or its new content whatever happens and no temporary file stays
// behind. The replaced file's mode is kept. A file the user may not write is
// refused even when its folder is writable. Raises EFileError with
// RefusalText ("cannot write /full/path: reason").
void ReplaceFileWhole(const std::string& name, const std::string& text);

// True when `size` bytes fit under the file-size limit.
bool WithinFileSizeLimit(unsigned long long size);

// Writes all of `text` at the descriptor's position (or its end, for a file
// opened for appending), going on after short writes and interruptions;
// returns 0 or the errno of the failure.
int WriteAll(int fd, const std::string& text);

// While it lives, the file-size signal is ignored (a write past the limit
// fails with EFBIG) and the signals that end a program from outside
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) wait on this thread, so that a
// temporary file is renamed or removed before the program can end by them.
// Only around writes that cannot block for long.
class FileWriteScope {
 public:
  FileWriteScope();
  ~FileWriteScope();
  FileWriteScope(const FileWriteScope&) = delete;
  FileWriteScope& operator=(const FileWriteScope&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

// Says something about a file while the program waits for it, e.g. that
// another program holds its lock. By default one line "charpos: <text>" on
// standard error; tests can catch it.
void SetFileNotice(std::function<void(const std::string&)> notice);
void FileNotice(const std::string& text);
