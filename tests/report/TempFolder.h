/*
 * Gives each test a private place on the disk, so that tests can use short relative file names
 * without meeting each other's files.
 */
#pragma once
// A fresh folder that is the working directory for one test; the old working
// directory comes back and the folder goes away afterwards.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

class TempFolderTest : public ::testing::Test {
 public:
  static std::string ReadBytesOf(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 protected:
  void SetUp() override {
    oldDirectory_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "charpos-report-XXXXXX").string();
    // On failure folder_ stays empty and the test body does not run.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // Leaves the folder first, so that the process does not stand in a removed one.
    std::filesystem::current_path(oldDirectory_);
    std::error_code ec;
    // A test may have taken its rights on the folder away. Errors go to ec, so that cleaning up
    // does not throw.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder_, ec);
  }

  static std::string ReadBytes(const std::string& fileName) { return ReadBytesOf(fileName); }
  static void WriteBytes(const std::string& fileName, const std::string& bytes) {
    // Binary mode keeps CR LF and NUL bytes as given.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    // The iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder_;

 private:
  std::filesystem::path oldDirectory_;
};
