#pragma once
// A whole file read into memory, for the small system files and the
// executable that the platform layer reads back.
#include <string>

// The file's bytes; `ok` is false when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path, bool& ok);
