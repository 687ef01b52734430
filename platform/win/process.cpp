/*
 * Runs a child program through posix_spawnp and tracks it by pid, an ended flag and a cached exit
 * code. Poll and Kill reap the child and cache the result, which later calls reuse. A destructor
 * that finds the child still running moves its pid to a shared, mutex-guarded list, which the next
 * Start on any object reaps without blocking.
 */
#include "platform/win/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

extern char** environ;

namespace {

// Children given up on while still running; reaped whenever another child starts.
std::mutex g_leftMutex;
std::vector<pid_t> g_leftRunning;

void ReapLeftChildren() {
  std::lock_guard<std::mutex> lock(g_leftMutex);
  // waitpid returns 0 while a child still runs, so only those pids stay; a reaped pid, or an error
  // such as the pid no longer being a child, is removed.
  std::erase_if(g_leftRunning, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || ended_) return;
  std::lock_guard<std::mutex> lock(g_leftMutex);
  g_leftRunning.push_back(pid_);
}

int ChildProcess::Start(const std::vector<std::string>& argv) {
  // pid_ stays set after the child ends, so each object starts at most once.
  if (argv.empty() || pid_ > 0) return EINVAL;
  ReapLeftChildren();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  pid_ = pid;
  return 0;
}

bool ChildProcess::Poll(int* exitCode) {
  if (pid_ <= 0) return false;
  if (!ended_) {
    int status = 0;
    pid_t got;
    do {
      got = waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    ended_ = true;
    // An error other than EINTR also lands here: got is -1, so the child counts as ended with -1.
    exitCode_ = (got == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  }
  *exitCode = exitCode_;
  return true;
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || ended_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
  exitCode_ = -1;
}

long long ChildProcess::ResidentBytes() const {
  if (pid_ <= 0 || ended_) return 0;
  // The second field of statm: resident pages.
  const std::string path = "/proc/" + std::to_string(pid_) + "/statm";
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return 0;
  long long total = 0;
  long long resident = 0;
  const bool read = std::fscanf(file, "%lld %lld", &total, &resident) == 2;
  std::fclose(file);
  return read ? resident * sysconf(_SC_PAGESIZE) : 0;
}
