#pragma once
// Whole-file 8-bit text files as the report uses them: lines read back from
// CR LF, LF or CR line ends, and written with CR LF after every line. Bytes
// pass through unchanged; there is no code-page conversion.
//
// A file is written through its own permissions: one the user may not write
// is refused even when its folder is writable, and one the user may write is
// written even when its folder is not. Owner, group, mode and hard links stay
// as they are. Only regular files are read or written (a symbolic link is
// followed); a folder, a named pipe or a device is refused at once.
#include <functional>
#include <string>
#include <vector>

#include "platform/Failure.h"

// A file that cannot be read or written. The message names the file and the
// reason, e.g. Cannot create file "x.txt". Permission denied
class EFileError : public EOSError {
 public:
  using EOSError::EOSError;
};

// Splits `text` into lines at CR LF, LF or a lone CR; a line end after the
// last line does not start another one.
std::vector<std::string> SplitTextLines(const std::string& text);
// Every line followed by CR LF, the last one too.
std::string JoinTextLines(const std::vector<std::string>& lines);

// The lines of the file; raises EFileError when it cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& fileName);

// Adds lines at the end of the file, creating it when it does not exist.
// `lines` receives the file's lines (none for a new file); `addLines` then
// appends the new lines to them, leaving the old ones as they are.
//
// The file stays locked (an advisory lock, which every append and save of
// this program takes) from reading it to the end of writing it, so that
// programs appending at the same time each get their lines in. The new lines
// are written after the old bytes in place, with one write, and flushed to
// the disk: a crash or a kill can cut short only the new lines. A last old
// line without its line end gets one first. Old lines with other line ends
// than CR LF are given CR LF by writing the whole file anew, through a
// temporary file renamed over it, where that keeps everything of the file
// (see WriteTextLines); where it does not, they stay as they are, for
// overwriting them in place could lose them.
//
// Raises EFileError naming the file: "Cannot open" or "Cannot read" when it
// cannot be read, "Cannot create" when the user may not write it (or may not
// create it in its folder), "Cannot write" when the writing fails, e.g. on a
// full disk or past the file-size limit. The file is then as it was.
void AppendTextLines(const std::string& fileName, std::vector<std::string>& lines,
                     const std::function<void(std::vector<std::string>&)>& addLines);

// Creates the file with `lines` or replaces its content, under the same lock.
// An existing file gets the new content through a temporary file of a fixed
// name beside it ("<name>.charpos-tmp"), flushed and renamed over it, so that
// either the old or the new content is there whatever happens; this is done
// only when the replacement can keep the file's owner, group and mode and the
// file has no other hard links. Otherwise, or when its folder cannot be
// written, the file is overwritten in place, with the disk space reserved
// first. A temporary file left behind by a killed run is removed by the next
// append or save of the same file. Raises EFileError as above; on a refused
// write, a full disk or the file-size limit the old content is kept.
void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines);

// The temporary file that WriteTextLines uses for `fileName` (a symbolic link
// followed).
std::string TemporaryFileName(const std::string& fileName);

// Deletes the file `fileName` names when it is a regular file or a symbolic
// link (the link itself, not what it points to). Anything else of that name
// is left alone, and the result says what it is ("a folder", "a named pipe",
// "a device", "a socket"); otherwise the result is empty. A name that names
// nothing, and a file that cannot be deleted, give an empty result too.
std::string DeleteFileOnly(const std::string& fileName);
