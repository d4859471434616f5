// The whole job of the real program on one file: opened, scanned, everything saved, closed,
// offscreen through its test script (see ProgramRun.h).
//   bench_whole_job [FILE] [--keep PATH] [--echo] [--limit SECONDS] [--program PATH]
// FILE defaults to the fixture bench/bench-100k.mdb. --keep copies the repaired database to
// PATH (to compare outputs, e.g. with sqlite3 .dump); --echo shows the program's standard
// error as it comes; --limit ends a job that runs longer (default 3600 s); --program runs
// another build of the program (an earlier one, to compare with) instead of this build's.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramRun.h"

int main(int argc, char** argv) {
  std::string file = std::string(KESTRUNE_FIXTURES_DIR) + "/bench/bench-100k.mdb";
  std::string keep;
  bool echo = false;
  long limit = 3600;
  std::string program = KESTRUNE_EXE;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (argument == "--echo") {
      echo = true;
    } else if (argument == "--limit" && i + 1 < argc) {
      limit = std::strtol(argv[++i], nullptr, 10);
    } else if (argument == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (!argument.empty() && argument[0] != '-') {
      file = argument;
    } else {
      std::fprintf(stderr, "usage: %s [FILE] [--keep PATH] [--echo] [--limit SECONDS] [--program PATH]\n", argv[0]);
      return 2;
    }
  }
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "no such file: %s\n", file.c_str());
    return 2;
  }
  if (limit <= 0) limit = 3600;
  if (!std::filesystem::is_regular_file(program)) {
    std::fprintf(stderr, "no such program: %s\n", program.c_str());
    return 2;
  }

  bench::JobRun job(program, std::chrono::seconds(limit));
  job.KeepDatabaseAs(keep);
  job.Echo(echo);
  const bench::JobResult result = job.Run(file);
  std::printf("program: %s\n", program.c_str());
  std::printf("file: %s (%.1f MB)\n", file.c_str(),
              static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0));
  if (!result.ran) {
    std::fprintf(stderr, "the job did not run through: %s (exit code %d)\n%s\n", result.failure.c_str(),
                 result.exitCode, bench::Tail(result.output).c_str());
    return 1;
  }
  std::printf("save: %s\n", result.saveLine.c_str());
  std::printf("repaired database: %s (%.1f MB)\n", result.database.c_str(), result.database_mb);
  std::printf("exit_code: %d\n", result.exitCode);
  std::printf("scan_s: %.3f\n", result.scan_s);
  std::printf("wall_s: %.3f\n", result.wall_s);
  std::printf("cpu_s: %.3f\n", result.cpu_s);
  std::printf("peak_rss_mb: %.1f\n", result.peak_rss_mb);
  std::printf("peak_anon_mb: %.1f\n", result.peak_anon_mb);
  std::printf("save_s: %.3f\n", result.save_s);
  return result.scanCompleted && result.saveCompleted ? 0 : 1;
}
