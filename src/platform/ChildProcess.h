#pragma once
// Runs a program of the user's for a moment and takes what it says: no shell (the words are the
// program and its arguments as given), the caller's environment with some variables added,
// standard input empty, its output bounded, a time limit, and a stop that ends it at once. The
// program runs in a process group of its own, so that what it starts ends with it.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vor {

struct ChildRun {
  std::vector<std::string> words;                                // the program, then its arguments
  std::vector<std::pair<std::string, std::string>> environment;  // added to (or replacing) ours
  int timeoutMs = 10000;
  size_t outputLimit = 64 * 1024;  // standard output kept; beyond it the run counts as too long
  size_t errorLimit = 4 * 1024;    // standard error kept (its last bytes)
  std::function<bool()> stopRequested;  // polled while the program runs
};

struct ChildOutcome {
  bool started = false;
  std::string startError;      // why it could not be started
  int exitStatus = -1;         // when it exited; 128 + the signal when a signal ended it
  bool timedOut = false;       // killed at the time limit
  bool stopped = false;        // killed because the run was stopped
  bool outputTooLong = false;  // it wrote more than outputLimit (it was killed)
  std::string output;
  std::string errors;  // the last errorLimit bytes of its standard error
};

ChildOutcome runChild(const ChildRun& run);

}  // namespace vor
