#pragma once
// One recovery as a user does it, in a process of its own: Open with the settings dialog
// (Auto Detect; where Auto Detect refuses, the version chosen by hand), the scan, Save into a
// folder with everything the scan checked, through the frame's commands with the in-memory
// window answering as a user would. The process writes what it saw to a result file as it goes
// (so that a crash leaves what came before it), and the parent reads it back.

#include <cstdint>
#include <string>
#include <vector>

namespace damagebench {

struct RunRequest {
  std::string source;  // the file to open (a copy the run may lock)
  std::string saveFolder;
  std::string resultFile;
  bool advanced = false;
  bool deletedRecords = false;
  int manualGeneration = 0;  // chosen by hand where Auto Detect refuses; 0: give up there
  int limitSeconds = 60;     // for the scan, and again for the save
};

// The arguments of the child process for a request, after the program's own path, and back.
std::vector<std::string> ChildArguments(const RunRequest& request);
bool ParseChildArguments(const std::vector<std::string>& arguments, RunRequest& request);

// Runs the recovery and writes the result file. The exit code: 0 when both phases ended,
// 3 when one did not end within the limit.
int RunRecovery(const RunRequest& request);

struct WrittenTableRecord {
  std::int32_t page = 0;
  std::string sourceName;  // the name the table was listed under
  std::string name;        // its name in the repaired database
};

// What the parent reads of a run.
struct RunRecord {
  bool done = false;  // the process wrote its whole result
  int generation = 0;
  std::vector<std::string> dialogMessages;  // what the settings dialog said (Auto Detect's refusal)
  std::vector<std::string> scanLines;
  std::vector<std::string> saveLines;
  std::vector<std::pair<std::int32_t, std::string>> listed;  // the tables the scan listed
  std::vector<WrittenTableRecord> written;
  int outcome = -1;  // the writer's outcome (meaningful where a save end line was logged)
  std::string database;
  bool scanHang = false;
  bool saveHang = false;

  // The save's end line ("Saving process ..."); empty when none was logged.
  std::string SaveEndLine() const;
};

// Reads a result file; every path under folder in its lines is written "<run>" instead.
RunRecord ReadRunRecord(const std::string& resultFile, const std::string& folder);

}  // namespace damagebench
