// A child program started from an argument vector: never through a shell, so no byte of an
// argument is ever read as shell syntax.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is not killed: it is left to run and reaped by a later Start.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0], looked up on PATH, with stdin from /dev/null. Returns 0, or the errno
  // value that kept it from starting (ENOENT when no such program is on PATH).
  int Start(const std::vector<std::string>& argv);

  // Without blocking: true once the child has ended, with its exit status in *exitCode
  // (-1 when a signal ended it).
  bool Poll(int* exitCode);

  // Ends a child still running (SIGKILL) and reaps it; nothing when it has ended.
  void Kill();

  // The child's resident memory in bytes, 0 once it has ended or when it can't be read.
  long long ResidentBytes() const;

 private:
  pid_t pid_ = -1;
  int exitCode_ = 0;
  bool ended_ = false;
};
