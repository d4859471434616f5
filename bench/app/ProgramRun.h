#pragma once
// One whole job of the real program, as a user does it: open a file, let the scan finish, save
// everything the scan checked into a folder, close. The program runs offscreen, driven by its
// test script (src/app/TestScript.h), in a temporary folder of its own: a copy of the file (the
// program locks what it opens), the folder saved into, and a home, settings, cache and runtime
// folders of its own so that no settings leak in or out.
//
// Times are taken from the program's standard error as it comes, each line stamped as it
// arrives: the scan from the settings dialog's OK (or the first log line, if earlier) to the
// log line "Scanning process ..."; the save from the log line naming the chosen folder (or the
// folder chooser's answer, if earlier) to the log line "Saving process ...". Peak memory is the
// program's own maximum resident set, as the kernel counts it when it ends; it includes the
// pages of files the program maps (its libraries; in builds that map the source file, that file
// counts whole once read), so the peak of its anonymous memory (heap and stacks, RssAnon) is
// also sampled, every 20 ms while it runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/WorkFolder.h"
#include "support/Layers.h"
#include "support/process/ProgramSpawn.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

struct JobResult {
  bool ran = false;     // the program started, and the whole script ran
  std::string failure;  // why not, when it did not
  int exitCode = -1;
  bool scanCompleted = false;  // "Scanning process completed ..."
  bool saveCompleted = false;  // "Saving process completed ..."
  std::string saveLine;        // the save's end line as logged
  double wall_s = 0;           // program start to its end
  double scan_s = 0;
  double save_s = 0;
  double peak_rss_mb = 0;
  double cpu_s = 0;         // user and system time of the whole run, every thread
  double peak_anon_mb = 0;  // sampled: a peak shorter than the sampling interval can be missed
  std::string database;     // the repaired database found in the folder saved into
  double database_mb = 0;
  std::string output;  // what the program wrote to standard error
};

inline bool SyncFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = fsync(descriptor) == 0;
  close(descriptor);
  return synced;
}

// Everything under folder that looks like the repaired database: the largest regular file,
// leaving out SQLite's side files.
inline std::string FindDatabase(const std::string& folder) {
  std::string best;
  std::uintmax_t bestSize = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    if (name.ends_with("-journal") || name.ends_with("-wal") || name.ends_with("-shm")) continue;
    const std::uintmax_t size = it->file_size(error);
    if (!error && (best.empty() || size > bestSize)) {
      best = it->path().string();
      bestSize = size;
    }
  }
  return best;
}

class JobRun {
 public:
  // program: the kestrune executable; limit: the whole job's, after which the program is killed.
  JobRun(std::string program, std::chrono::seconds limit) : m_program(std::move(program)), m_limit(limit) {}

  // Opens, scans and saves source (copied first) in a folder of its own; the copy is named
  // after the source.
  JobResult Run(const std::string& source) {
    JobResult result;
    m_scanStart = m_scanEnd = m_saveStart = m_saveEnd = std::nullopt;
    WorkFolder work;
    if (!work.IsValid()) return Failed(result, "no temporary folder");
    std::error_code error;
    for (const char* name : {"home", "config", "cache", "runtime", "source", "saved"}) {
      std::filesystem::create_directories(work.Path(name), error);
    }
    std::filesystem::permissions(work.Path("runtime"), std::filesystem::perms::owner_all, error);
    const std::string copy = work.Path("source/" + std::filesystem::path(source).filename().string());
    std::filesystem::copy_file(source, copy, error);
    if (error) return Failed(result, "cannot copy " + source + ": " + error.message());
    // The copy reaches the disk before the program starts: its write-back would otherwise
    // compete with the save's own writes and syncs, more so the larger the file.
    if (!SyncFile(copy)) return Failed(result, "cannot sync the copy of " + source);

    const std::string script = work.Path("script.txt");
    {
      std::ofstream out(script, std::ios::binary | std::ios::trunc);
      for (const std::string& step : {
               std::string("click Open"),
               "settings path " + copy,
               std::string("settings ok"),
               std::string("wait-log Scanning process"),
               std::string("wait-idle"),
               std::string("click Save"),
               "chooser " + work.Path("saved"),
               std::string("wait-log Saving process"),
               std::string("wait-idle"),
               std::string("answer yes"),
               std::string("close"),
           }) {
        out << step << '\n';
      }
      if (!out) return Failed(result, "cannot write the script");
    }

    const std::map<std::string, std::string> overrides = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"KESTRUNE_TEST_PROMPTS", "1"},
        {"KESTRUNE_TEST_SCRIPT", script},
        {"KESTRUNE_TEST_STEP_LIMIT_S", std::to_string(m_limit.count())},
        {"KESTRUNE_LOCK_DIR", work.Path("runtime")},
        {"HOME", work.Path("home")},
        {"XDG_CONFIG_HOME", work.Path("config")},
        {"XDG_CACHE_HOME", work.Path("cache")},
        {"XDG_RUNTIME_DIR", work.Path("runtime")},
    };
    if (!Start(overrides)) return Failed(result, "cannot start " + m_program);
    const Clock::time_point started = Clock::now();
    m_started = started;
    Follow(started, result);
    rusage usage{};
    int status = 0;
    const pid_t ended = wait4(m_pid, &status, 0, &usage);
    const Clock::time_point finished = Clock::now();
    m_pid = -1;
    close(m_errors);
    m_errors = -1;
    if (ended <= 0) return Failed(result, "the program could not be waited for");
    result.wall_s = Seconds(started, finished);
    result.peak_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
      result.cpu_s += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    if (m_scanStart && m_scanEnd) result.scan_s = Seconds(*m_scanStart, *m_scanEnd);
    if (m_saveStart && m_saveEnd) result.save_s = Seconds(*m_saveStart, *m_saveEnd);
    result.database = FindDatabase(work.Path("saved"));
    if (!result.database.empty()) {
      result.database_mb = static_cast<double>(std::filesystem::file_size(result.database, error)) / (1024.0 * 1024.0);
      if (m_inspect) m_inspect(result.database);
      if (!m_keep.empty()) {
        std::filesystem::copy_file(result.database, m_keep, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
          std::fprintf(stderr, "cannot keep the repaired database as %s: %s\n", m_keep.c_str(),
                       error.message().c_str());
        }
      }
      result.database = result.database.substr(work.Path("saved").size() + 1);
    }
    if (!result.failure.empty()) return result;
    // Closing the window on Yes ends the program with 16.
    if (result.exitCode != 16) {
      return Failed(result, "the program did not end by its close (exit code " + std::to_string(result.exitCode) + ")");
    }
    if (!m_saveEnd) return Failed(result, "no save end line");
    result.ran = true;
    return result;
  }

  // Where a copy of the repaired database goes (nowhere when empty).
  void KeepDatabaseAs(std::string path) { m_keep = std::move(path); }
  // Called with the repaired database's path before the folder is deleted.
  void InspectDatabase(std::function<void(const std::string&)> inspect) { m_inspect = std::move(inspect); }
  // Echoes the program's standard error as it comes, each line after the seconds since the start.
  void Echo(bool echo) { m_echo = echo; }

 private:
  static JobResult& Failed(JobResult& result, const std::string& why) {
    if (result.failure.empty()) result.failure = why;
    return result;
  }

  bool Start(const std::map<std::string, std::string>& overrides) {
    m_pid = SpawnProgram(m_program, overrides, m_errors);
    return m_pid > 0;
  }

  // Reads standard error until it closes (the program ended) or the limit is reached (the
  // program is killed), stamping each line as it arrives.
  void Follow(Clock::time_point started, JobResult& result) {
    const Clock::time_point deadline = started + m_limit;
    std::string pending;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        Failed(result, "the job took longer than " + std::to_string(m_limit.count()) + " s; the program was killed");
        kill(m_pid, SIGKILL);
        return;
      }
      SampleMemory(result);
      pollfd descriptor{m_errors, POLLIN, 0};
      if (poll(&descriptor, 1, static_cast<int>(std::min<long long>(left, kSampleMs))) <= 0) continue;
      char buffer[65536];
      const ssize_t length = read(m_errors, buffer, sizeof buffer);
      if (length <= 0) return;
      const Clock::time_point now = Clock::now();
      result.output.append(buffer, static_cast<std::size_t>(length));
      pending.append(buffer, static_cast<std::size_t>(length));
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        Line(pending.substr(start, end - start), now, result);
      }
      pending.erase(0, start);
    }
  }

  // The program's anonymous resident memory now, as /proc says; the peak is kept.
  void SampleMemory(JobResult& result) const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("RssAnon:", 0) != 0) continue;
      const double mb = std::strtod(line.c_str() + 8, nullptr) / 1024.0;  // kilobytes
      result.peak_anon_mb = std::max(result.peak_anon_mb, mb);
      return;
    }
  }

  void Line(const std::string& line, Clock::time_point at, JobResult& result) {
    if (m_echo) std::fprintf(stderr, "%9.3f %s\n", Seconds(m_started, at), line.c_str());
    const std::string log = "kestrune: log: ";
    const bool isLog = line.rfind(log, 0) == 0;
    const std::string text = isLog ? line.substr(log.size()) : std::string();
    auto earliest = [&](std::optional<Clock::time_point>& mark) {
      if (!mark || at < *mark) mark = at;
    };
    if (line.rfind("kestrune: script failed", 0) == 0) Failed(result, line);
    if (!m_scanEnd) {
      if (line == "kestrune: step: settings ok" || (isLog && !m_scanStart)) earliest(m_scanStart);
      if (isLog && text.rfind("Scanning process", 0) == 0) {
        m_scanEnd = at;
        result.scanCompleted = text.find("completed") != std::string::npos;
      }
      return;
    }
    if (!m_saveEnd) {
      if ((line.rfind("kestrune: step: chooser ", 0) == 0) ||
          (isLog && text.rfind("Path selected for saving", 0) == 0)) {
        earliest(m_saveStart);
      }
      if (isLog && text.rfind("Saving process", 0) == 0) {
        m_saveEnd = at;
        result.saveLine = text;
        result.saveCompleted = text.rfind("Saving process completed", 0) == 0;
      }
    }
  }

  static constexpr int kSampleMs = 20;
  std::string m_program;
  std::chrono::seconds m_limit;
  std::string m_keep;
  std::function<void(const std::string&)> m_inspect;
  bool m_echo = false;
  pid_t m_pid = -1;
  int m_errors = -1;
  Clock::time_point m_started;
  std::optional<Clock::time_point> m_scanStart, m_scanEnd, m_saveStart, m_saveEnd;
};

// The last lines of a run's output, for a failure's message.
inline std::string Tail(const std::string& output, std::size_t lines = 20) {
  std::size_t start = output.size();
  for (std::size_t n = 0; n <= lines && start > 0; ++n) {
    const std::size_t previous = output.rfind('\n', start - 1);
    if (previous == std::string::npos) {
      start = 0;
      break;
    }
    start = previous;
  }
  return output.substr(start);
}

}  // namespace bench
