#pragma once
// Whole-file 8-bit text files as the report uses them: lines read back from
// CR LF, LF or CR line ends, and written with CR LF after every line. Bytes
// pass through unchanged; there is no code-page conversion.
#include <string>
#include <vector>

#include "platform/Failure.h"

// A file that cannot be read or written. The message names the file and the
// system's reason, e.g. Cannot create file "x.txt". Permission denied
class EFileError : public EOSError {
 public:
  using EOSError::EOSError;
};

// True when `fileName` names an existing file system entry.
bool FileExists(const std::string& fileName);

// Splits `text` into lines at CR LF, LF or a lone CR; a line end after the
// last line does not start another one.
std::vector<std::string> SplitTextLines(const std::string& text);
// Every line followed by CR LF, the last one too.
std::string JoinTextLines(const std::vector<std::string>& lines);

// The lines of the file; raises EFileError when it cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& fileName);

// Creates or replaces the file with `lines`. The text goes to a temporary
// file in the same folder first, is flushed to the disk and then renamed
// over the old file in one step, so that a full disk, a crash or a refused
// write never leaves a shortened file behind: either the old content or the
// new one is there. Raises EFileError and leaves the old file as it was.
void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines);
