// What a run of an armed program must show from outside, whichever service
// call was made to fail: the record it leaves, and the checks of its standard
// output, its standard error and its exit code against that record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sweep {

// One counted service call, as the armed program recorded it.  Handle, count
// and done (bytes written or read) are -1 where the call has none.
struct ServiceCall {
  std::string service;
  int64_t handle = -1;
  int64_t count = -1;
  int64_t done = -1;
  int64_t result = 0;
  bool injected = false;
};

struct Record {
  bool present = false;
  uint32_t calls = 0;
  bool taken = false;
  bool overflowed = false;
  std::vector<ServiceCall> trace;
};

// The record written at `path`; `present` is false when there is none.
Record ReadRecord(const std::string& path);

// What the program does when no call fails.
struct Expectation {
  std::string output;                   // its whole standard output
  int exitCode = 0;                     // at its normal end (or its own Halt)
  int inherentCode = -1;                // the exception it raises by itself, or -1
  std::vector<std::string> ownLines = {};  // its own lines on standard error, each written
                                          // with one write and followed by a CR LF write
  // It reads its standard input (writes its standard output) itself, not
  // through the runtime: a failed transfer ends it with the line `rtprobe:
  // reading standard input failed, error CODE` (writing standard output)
  // and ExcepOSFailure's code.
  bool ownInput = false;
  bool ownOutput = false;
};

// A finished run.  On a terminal, `screen` holds everything written to it and
// `output` and `error` are empty; otherwise `screen` is empty.
struct Run {
  bool terminal = false;
  char answer = 0;  // the key typed at every continue question
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  bool settingsRestored = true;
  std::string output, error, screen;
  Record record;
};

// Every way in which the run breaks the runtime's promises; empty when it
// keeps them.  `failing` says whether a call was made to fail.
std::vector<std::string> CheckRun(const Expectation& expected, const Run& run, bool failing);

// The bytes with control characters and non-ASCII shown as escapes.
std::string Visible(const std::string& bytes);

}  // namespace sweep
