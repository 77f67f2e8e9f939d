#pragma once
// Which file an open descriptor or a name stands for, as a text that is the
// same for the same file however it was reached (links, two names, "./"):
// the device and inode numbers on Linux, the volume serial number and the
// file index on Windows (whose C library has no inode numbers). Empty when
// the system does not say.
#include <string>

std::string FileIdentityOf(int fd);
// The file the name ends at, links followed.
std::string FileIdentityOfPath(const std::string& path);
