#pragma once
// Whole-file 8-bit text files as the report uses them: lines read back from
// CR LF, LF or CR line ends, and written with CR LF after every line. Bytes
// pass through unchanged; there is no code-page conversion.
//
// A file is written through its own permissions: one the user may not write
// is refused even when its folder is writable, and one the user may write is
// written even when its folder is not. Owner, group, mode, ACLs and other
// extended attributes, an append-only flag and hard links stay as they are.
// Only regular files are read or written, a symbolic link is followed only
// under the rule of FileRules.h, and every message names the file by its full
// path ("write" for a file that is there, "create" for one that is not).
#include <functional>
#include <string>
#include <vector>

#include "report/FileRules.h"

// Splits `text` into lines at CR LF, LF or a lone CR; a line end after the
// last line does not start another one.
std::vector<std::string> SplitTextLines(const std::string& text);
// Every line followed by CR LF, the last one too.
std::string JoinTextLines(const std::vector<std::string>& lines);

// The lines of the file; raises EFileError when it cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& fileName);

// Adds lines at the end of the file, creating it when it does not exist.
// `lines` receives the file's lines (none for a new file, and none for a file
// of more than 16 MiB, whose lines are not held in memory); `addLines` then
// appends the new lines to them, leaving the old ones as they are.
//
// The file stays locked (an advisory lock, which every append and save of
// this program takes) from reading it to the end of writing it, so that
// programs appending at the same time each get their lines in; when another
// program holds the lock for more than 2 s, FileNotice says so, naming the
// file, and the append goes on waiting. The old bytes are never rewritten,
// whatever their line ends: the new lines are written after them through a
// descriptor opened for appending, with one write, and flushed to the disk,
// so a crash or a kill can cut short only the new lines. A last old line
// without its line end gets one first.
//
// Raises EFileError naming the file: "Cannot open" or "Cannot read" when it
// cannot be read, "Cannot write" when the user may not write it or the
// writing fails (a full disk, the file-size limit: refused as a whole where
// that can be known beforehand), "Cannot create" when a new file cannot be
// made in its folder or written. The file is then as it was.
void AppendTextLines(const std::string& fileName, std::vector<std::string>& lines,
                     const std::function<void(std::vector<std::string>&)>& addLines);

// Creates the file with `lines` or replaces its content, under the same lock.
// An existing file gets the new content through a temporary file of a fixed
// name beside it ("<name>.charpos-tmp", opened exclusively and never through
// a link), flushed and renamed over it, so that either the old or the new
// content is there whatever happens; this is done only when the replacement
// keeps everything of the file: its owner, group and mode, no other hard
// links, no extended attributes (an ACL). Otherwise, or when its folder
// cannot be written, the file is overwritten in place, with the disk space
// reserved first. A temporary file left behind by a killed run is removed by
// the next append or save of the same file. Raises EFileError as above; on a
// refused write, a full disk or the file-size limit the old content is kept.
void WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines);

// The temporary file that WriteTextLines uses for `fileName` (a symbolic link
// followed as the save would).
std::string TemporaryFileName(const std::string& fileName);

// Deletes the file `fileName` names when it is a regular file or a symbolic
// link (the link itself, not what it points to). Anything else of that name
// is left alone, and the result says what it is ("a folder", "a named pipe",
// "a device", "a socket"); otherwise the result is empty. A name that names
// nothing, and a file that cannot be deleted, give an empty result too.
std::string DeleteFileOnly(const std::string& fileName);
