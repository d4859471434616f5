#pragma once
// Starting the real program with a home, settings and test hooks of its own, its standard error
// read through a pipe.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

// The environment of this process with some variables set or replaced, as posix_spawn takes it.
class SpawnEnvironment {
 public:
  explicit SpawnEnvironment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) variables[name] = value;
    for (const auto& [name, value] : variables) m_texts.push_back(name + "=" + value);
    for (std::string& text : m_texts) m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
  }
  char** Get() { return m_pointers.data(); }

 private:
  std::vector<std::string> m_texts;
  std::vector<char*> m_pointers;
};

// Starts program without arguments in this environment with overrides, standard input and output
// on /dev/null, standard error into a pipe whose reading end goes to errors (closed on exec).
// Gives the process id, or -1 (errors then -1) when it cannot start.
inline pid_t SpawnProgram(const std::string& program, const std::map<std::string, std::string>& overrides,
                          int& errors) {
  errors = -1;
  SpawnEnvironment environment(overrides);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environment.Get()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (pid < 0) {
    close(pipeEnds[0]);
    return -1;
  }
  errors = pipeEnds[0];
  return pid;
}
