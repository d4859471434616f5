#pragma once
// Runs of this program as child processes, a few at a time, each in a folder of its own and
// under a time limit: a run that crashes or hangs ends alone and is told as such.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace damagebench {

struct ChildEnd {
  bool exited = false;  // ended by itself, with exitCode
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, when it did not exit
  bool timedOut = false;  // killed at its time limit
  double seconds = 0;
};

class ChildProcesses {
 public:
  // program: this program's path; at most jobs children run at once.
  ChildProcesses(std::string program, int jobs) : m_program(std::move(program)), m_jobs(jobs < 1 ? 1 : jobs) {}

  struct Task {
    std::vector<std::string> arguments;  // after the program's path
    std::string errorFile;               // the child's standard error goes here
    std::chrono::seconds limit{60};
    std::function<bool()> prepare;                  // before it starts (false: not started)
    std::function<void(const ChildEnd&)> finished;  // after it ended (in the parent, one at a time)
  };

  // Runs every task; returns once each has finished.
  void RunAll(std::vector<Task> tasks);

 private:
  pid_t Start(const Task& task) const;

  std::string m_program;
  int m_jobs;
};

}  // namespace damagebench
