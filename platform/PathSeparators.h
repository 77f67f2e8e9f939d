#pragma once
// The characters that end a folder in a path: '/' on Linux (where '\' is an
// ordinary character of a file name), both '\' and '/' on Windows.
#ifdef _WIN32
constexpr const char* PathSeparators = "\\/";
#else
constexpr const char* PathSeparators = "/";
#endif
