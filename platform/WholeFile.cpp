/*
 * Reads a file's bytes unchanged into a string; an empty file still counts as read.
 */
#include "platform/WholeFile.h"

#include <fstream>
#include <sstream>

std::string ReadWholeFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::ostringstream content;
  content << in.rdbuf();
  ok = !in.bad();
  return content.str();
}
