#pragma once
// A user's own candidate files loaded for one test: their rows are added after
// the eighty, and taken away again when the test ends, so that the next test
// sees the list as the program has it without --candidate.
#include <string>
#include <vector>

#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"

class AddedCandidateRows {
 public:
  explicit AddedCandidateRows(const std::vector<std::string>& files) {
    for (const std::string& file : files) AddCandidateRows(LoadCandidateFile(file));
  }
  ~AddedCandidateRows() { RemoveAddedCandidateRows(); }
  AddedCandidateRows(const AddedCandidateRows&) = delete;
  AddedCandidateRows& operator=(const AddedCandidateRows&) = delete;
};
