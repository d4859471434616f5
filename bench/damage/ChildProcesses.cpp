/*
 * Runs tasks as child processes of m_program, keeping at most m_jobs alive at once. RunAll tops up
 * the running set from the task list in order, calling each task's prepare first and then Start,
 * which sends standard input and output to /dev/null and standard error to the task's file. It
 * then polls with waitpid(WNOHANG), reporting each child that ended through its finished callback
 * in this process. Between polls it sends SIGKILL to any child past its deadline and sleeps 2 ms.
 * It returns once the list is used up and no child is left.
 */
#include "ChildProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

extern char** environ;

namespace damagebench {

namespace {

using Clock = std::chrono::steady_clock;

// One running child: the index of its task, when it started, and when it must be killed. killed
// records that SIGKILL was sent, so the child's end is reported as timedOut.
struct Running {
  std::size_t task = 0;
  Clock::time_point started;
  Clock::time_point deadline;
  bool killed = false;
};

}  // namespace

pid_t ChildProcesses::Start(const Task& task) const {
  std::vector<std::string> arguments{m_program};
  arguments.insert(arguments.end(), task.arguments.begin(), task.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // With an empty errorFile the child's standard error is discarded; otherwise the file is created
  // or truncated with owner-only permissions.
  posix_spawn_file_actions_addopen(&actions, 2, task.errorFile.empty() ? "/dev/null" : task.errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // posix_spawn reports failure by its return value, and pid may then hold anything, so it is
  // reset to -1.
  if (posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void ChildProcesses::RunAll(std::vector<Task> tasks) {
  std::map<pid_t, Running> running;
  std::size_t next = 0;
  while (next < tasks.size() || !running.empty()) {
    while (next < tasks.size() && running.size() < static_cast<std::size_t>(m_jobs)) {
      Task& task = tasks[next];
      const std::size_t index = next++;
      ChildEnd end;
      // A task that cannot be prepared or started is reported at once with exitCode 127 and exited
      // false, and takes no slot, so the loop moves straight on to the next task.
      if (task.prepare && !task.prepare()) {
        end.exitCode = 127;
        if (task.finished) task.finished(end);
        continue;
      }
      const pid_t pid = Start(task);
      if (pid <= 0) {
        end.exitCode = 127;
        if (task.finished) task.finished(end);
        continue;
      }
      const Clock::time_point now = Clock::now();
      running[pid] = Running{index, now, now + task.limit};
    }
    int status = 0;
    // Any child is reaped; one not found in running is passed over and the loop goes back to
    // polling.
    const pid_t ended = waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      const auto it = running.find(ended);
      if (it == running.end()) continue;
      ChildEnd end;
      end.exited = WIFEXITED(status);
      end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
      end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      end.timedOut = it->second.killed;
      end.seconds = std::chrono::duration<double>(Clock::now() - it->second.started).count();
      const std::size_t index = it->second.task;
      running.erase(it);
      if (tasks[index].finished) tasks[index].finished(end);
      continue;
    }
    const Clock::time_point now = Clock::now();
    for (auto& [pid, run] : running) {
      // Each child is killed only once; its end is picked up by a later waitpid.
      if (!run.killed && now >= run.deadline) {
        kill(pid, SIGKILL);
        run.killed = true;
      }
    }
    // The 2 ms sleep keeps the polling loop from spinning while every slot is busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace damagebench
