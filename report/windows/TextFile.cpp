// Report files on Windows: an append takes the file's lock (LockFileEx),
// reads the old lines back, and writes the new ones after the old bytes in
// one write, flushed; the old bytes are never rewritten. A save replaces the
// whole file (ReplaceFileWhole) under the same lock.
#include "report/TextFile.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "report/windows/WindowsFiles.h"

namespace {

// As on Linux: a larger file is appended to without reading its lines back.
constexpr long long LinesReadBackLimit = 16LL << 20;
constexpr auto LockNoticeDelay = std::chrono::seconds(2);

// Locks the whole file; when another program holds it for longer than a
// moment, says so and goes on waiting.
void Lock(HANDLE file, bool exclusive, const std::string& fileName) {
  OVERLAPPED whole{};
  const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  while (!LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    if (!said && std::chrono::steady_clock::now() - start >= LockNoticeDelay) {
      FileNotice("waiting for " + FullPath(fileName) + ": another program has it locked");
      said = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ReadAt(HANDLE file, long long offset, size_t size, const std::string& fileName) {
  std::string data(size, '\0');
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const long long where = offset + static_cast<long long>(done);
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    if (!ReadFile(file, data.data() + done, static_cast<DWORD>(size - done), &got, &at) || got == 0)
      RaiseFileError(Refusal("read", fileName, LastErrno()));
    done += got;
  }
  return data;
}

// The file opened for an append, refused when it is no regular file or a
// link; `created` when the open made it.
HANDLE OpenForAppend(const std::string& fileName, bool& created) {
  const FileTarget target = ResolveFileTarget(fileName);
  if (target.Refused) RaiseFileError(*target.Refused);
  if (target.Exists && !S_ISREG(target.Info.st_mode)) RaiseFileError(NotRegularRefusal(fileName, target.Info.st_mode));
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseFileError(Refusal(target.Exists ? "write" : "create", fileName, LastErrno()));
  created = GetLastError() != ERROR_ALREADY_EXISTS;
  return file;
}

}  // namespace

std::string TemporaryFileName(const std::string& fileName) { return ResolveFileTarget(fileName).Path + ".charpos-tmp"; }

std::vector<std::string> ReadTextLines(const std::string& fileName) {
  OwnedHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) RaiseFileError(Refusal("open", fileName, LastErrno()));
  if (GetFileType(file.handle) != FILE_TYPE_DISK) {
    FileRefusal refusal = NotRegularRefusal(fileName, S_IFCHR);
    refusal.Verb = "read";
    RaiseFileError(refusal);
  }
  Lock(file.handle, false, fileName);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.handle, &size)) RaiseFileError(Refusal("read", fileName, LastErrno()));
  return SplitTextLines(ReadAt(file.handle, 0, static_cast<size_t>(size.QuadPart), fileName));
}

void AppendTextLines(const std::string& fileName, std::vector<std::string>& lines,
                     const std::function<void(std::vector<std::string>&)>& addLines) {
  bool created = false;
  OwnedHandle file(OpenForAppend(fileName, created));
  try {
    Lock(file.handle, true, fileName);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.handle, &size)) RaiseFileError(Refusal("read", fileName, LastErrno()));
    const long long oldSize = size.QuadPart;
    std::string last;
    if (oldSize <= LinesReadBackLimit) {
      const std::string old = ReadAt(file.handle, 0, static_cast<size_t>(oldSize), fileName);
      lines = SplitTextLines(old);
      if (!old.empty()) last = old.substr(old.size() - 1);
    } else {
      lines.clear();
      last = ReadAt(file.handle, oldSize - 1, 1, fileName);
    }
    const size_t oldCount = lines.size();
    addLines(lines);
    std::string added = last.empty() || last == "\n" || last == "\r" ? "" : "\r\n";
    added += JoinTextLines(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(oldCount), lines.end()));
    LARGE_INTEGER end;
    end.QuadPart = oldSize;
    int code = SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN) ? 0 : LastErrno();
    if (code == 0) code = WriteAllTo(file.handle, added);
    if (code == 0 && !FlushFileBuffers(file.handle)) code = LastErrno();
    if (code != 0) {
      // Only the new lines may be lost: cut back to the old bytes.
      SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN);
      SetEndOfFile(file.handle);
      RaiseFileError(Refusal(created ? "create" : "write", fileName, code));
    }
  } catch (...) {
    if (created) {
      file.Close();
      DeleteFileA(fileName.c_str());
    }
    throw;
  }
}

void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines) {
  try {
    ReplaceFileWhole(fileName, JoinTextLines(lines));
  } catch (const EFileError& e) {
    FileRefusal refusal = Refusal("write", fileName, e.Code());
    RaiseFileError(refusal);
  }
}

std::string DeleteFileOnly(const std::string& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return "a folder";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(fileName.c_str());
  else DeleteFileA(fileName.c_str());
  return {};
}
