// The texts of a file the tool will not or cannot write, and the notices it
// gives while it waits for one: the same on every platform.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "report/FileRules.h"

namespace {

std::mutex noticeMutex;
std::function<void(const std::string&)> noticeHandler;

}  // namespace

FileRefusal Refusal(const std::string& verb, const std::string& name, int code) {
  return {verb, FullPath(name), code, std::strerror(code)};
}

std::string FileErrorText(const FileRefusal& r) {
  return "Cannot " + r.Verb + " file \"" + r.Path + "\". " + r.Reason;
}

std::string RefusalText(const FileRefusal& r) { return "cannot " + r.Verb + " " + r.Path + ": " + r.Reason; }

void RaiseFileError(const FileRefusal& refusal) { throw EFileError(refusal.Code, FileErrorText(refusal)); }

void SetFileNotice(std::function<void(const std::string&)> notice) {
  std::lock_guard<std::mutex> lock(noticeMutex);
  noticeHandler = std::move(notice);
}

void FileNotice(const std::string& text) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> lock(noticeMutex);
    handler = noticeHandler;
  }
  if (handler) {
    handler(text);
    return;
  }
  std::fprintf(stderr, "charpos: %s\n", text.c_str());
  std::fflush(stderr);
}
