// How much of a damaged file the program brings back, and whether it names every loss.
//
//   bench_damage_recovery [FILE ...] [--bench] [--kinds flip,zero,cut,type] [--seeds N] [--seed S]
//                         [--jobs N] [--deleted] [--damage-header] [--no-advanced] [--limit SECONDS]
//                         [--verbose]
//
// Each sound file (default: every database under the fixtures' jet3/, jet4/ and ace/; --bench
// adds bench/bench-100k.mdb) is recovered once as the baseline: opened with Auto Detect in
// Standard Mode, scanned, everything the scan checked saved, through the frame's commands with
// the in-memory window answering as a user would, in a child process of its own. The rows of
// each table of the repaired database are the baseline's rows. Then damaged copies of the file,
// made in a temporary folder and the same for the same seed, are recovered the same way, in
// Standard Mode (the default road) and in Advanced Mode, and their repaired databases set
// against the baseline: how many of the baseline's rows came back with every value equal, and
// in which tables rows were lost without a log line naming the table. One child process per
// recovery, so that a crash or a hang (killed at the time limit) ends that copy alone.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "DamagedCopies.h"
#include "LossNaming.h"
#include "RecoveryRun.h"
#include "RepairedRows.h"
#include "common/WorkFolder.h"
#include "support/Layers.h"
#include "support/image/TempDir.h"

namespace {

using namespace damagebench;
namespace fs = std::filesystem;

// The ending of a save line that claims a full save; FalseSuccess checks for it.
constexpr char kNothingLeftOut[] = "nothing was left out.";
// At most this many new log lines are printed per copy in verbose output; the remainder are only
// counted.
constexpr std::size_t kLogLinesShown = 40;

// Defaults: all four kinds of damage, 5 seeds starting from seed 1, 4 children at a time, and
// Advanced Mode runs as well as Standard Mode.
struct Options {
  std::vector<std::string> files;
  bool benchFile = false;
  std::vector<std::string> kinds{"flip", "zero", "cut", "type"};
  int seeds = 5;
  std::uint64_t seed = 1;
  int jobs = 4;
  bool deleted = false;
  bool header = false;
  bool advanced = true;
  int limit = 0;  // seconds per phase of a run; 0: 30 s and 2 s per MB of the file
  bool verbose = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: bench_damage_recovery [FILE ...] [--bench] [--kinds flip,zero,cut,type] [--seeds N]\n"
               "                             [--seed S] [--jobs N] [--deleted] [--damage-header] [--no-advanced]\n"
               "                             [--limit SECONDS] [--verbose]\n");
}

// Empty parts are dropped, so "flip,,zero" gives two kinds and "," gives none; the caller accepts
// an empty list.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument by advancing i; gives nullptr when the option is the last one.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const auto number = [&](auto& into) {
      const char* v = value();
      if (!v) return false;
      // Text that is not a number reads as 0. --seeds, --jobs and --limit then refuse it, because
      // they must be at least 1, but --seed accepts 0.
      into = static_cast<std::remove_reference_t<decltype(into)>>(std::strtoull(v, nullptr, 10));
      return true;
    };
    if (a == "--bench") {
      o.benchFile = true;
    } else if (a == "--kinds") {
      const char* v = value();
      if (!v) return std::nullopt;
      o.kinds = Split(v, ',');
      for (const std::string& kind : o.kinds) {
        if (kind != "flip" && kind != "zero" && kind != "cut" && kind != "type") return std::nullopt;
      }
    } else if (a == "--seeds") {
      if (!number(o.seeds) || o.seeds < 1) return std::nullopt;
    } else if (a == "--seed") {
      if (!number(o.seed)) return std::nullopt;
    } else if (a == "--jobs") {
      if (!number(o.jobs) || o.jobs < 1) return std::nullopt;
    } else if (a == "--limit") {
      if (!number(o.limit) || o.limit < 1) return std::nullopt;
    } else if (a == "--deleted") {
      o.deleted = true;
    } else if (a == "--damage-header") {
      o.header = true;
    } else if (a == "--no-advanced") {
      o.advanced = false;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a.starts_with("--")) {
      return std::nullopt;
    } else {
      o.files.push_back(a);
    }
  }
  return o;
}

// The files to measure: those named, else the fixtures' database files.
std::vector<std::string> FilesToMeasure(const Options& options) {
  // Named files are used as given, and the fixture folders are scanned only when none is named.
  // --bench appends its file in either case.
  std::vector<std::string> files = options.files;
  const std::string fixtures = KESTRUNE_FIXTURES_DIR;
  if (files.empty()) {
    std::error_code error;
    for (const char* folder : {"jet3", "jet4", "ace"}) {
      std::vector<std::string> found;
      for (fs::directory_iterator it(fixtures + "/" + folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) found.push_back(it->path().lexically_normal().string());
      }
      // Each folder's files are sorted, so files are always measured and printed in the same
      // order.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    }
  }
  if (options.benchFile) files.push_back(fs::path(fixtures + "/bench/bench-100k.mdb").lexically_normal().string());
  return files;
}

// The name a file is printed under: its folder and name.
std::string ShortName(const std::string& path) {
  // For example, ".../fixtures/jet4/a.mdb" is printed as "jet4/a.mdb".
  const fs::path p(path);
  return (p.parent_path().filename() / p.filename()).string();
}

// One table as the sound file's own recovery wrote it: the name it was listed under, its
// definition page, and its rows, which are what each damaged copy is compared with.
struct BaselineTable {
  std::string name;
  std::int32_t page = 0;
  TableRows rows;
};

// Each file's baseline: its bytes, with the generation and page information filled in later, the
// tables and row total from its Standard Mode run, and failure set when the file must be left out.
struct FileUnderTest {
  std::string path;
  std::string name;  // as printed
  SoundFile sound;
  std::string failure;  // why the file is left out; empty when it is measured
  std::vector<BaselineTable> tables;
  std::uint64_t rows = 0;
  std::set<std::string> routine;              // the lines of the sound file's own Standard Mode run
  std::optional<std::uint64_t> advancedRows;  // rows the Advanced Mode run of the sound file gave back
  // Seconds per phase of a run; the child process itself gets twice this plus 15 s.
  int limitSeconds = 30;
};

// How one baseline table came back in a run: present when any written table matched it, count as
// the rows of the best match, and exact as how many of the baseline's rows it holds with every
// value equal.
struct TableResult {
  bool present = false;
  std::uint64_t count = 0;
  std::uint64_t exact = 0;
};

// One child's recovery: how the process ended, the record it left, and, for each baseline table,
// the comparison that Measure fills in.
struct RunResult {
  ChildEnd end;
  RunRecord record;
  std::vector<TableResult> tables;  // per baseline table
  std::uint64_t exact = 0;
  std::uint64_t extra = 0;
  std::string errors;  // the end of the child's standard error

  // Exit code 3 counts as a hang, like a kill at the task limit. Crashed covers every other end
  // that is not exit 0 with a finished record, so a task that could not start (127) counts as a
  // crash too.
  bool Hung() const { return end.timedOut || (end.exited && end.exitCode == 3); }
  bool Crashed() const { return !Hung() && !(end.exited && end.exitCode == 0 && record.done); }
  std::string SaveEnd() const { return record.SaveEndLine(); }
  bool SaveCompleted() const { return SaveEnd().rfind("Saving process completed", 0) == 0; }
};

// runs[0] is Standard Mode and runs[1] is Advanced Mode; runs[1] stays default-built when Advanced
// Mode is off.
struct CopyResult {
  std::size_t file = 0;
  DamagePlan plan;
  std::string what;
  RunResult runs[2];  // Standard, Advanced
};

// Keeps the last 1500 bytes of the file, with "..." in front when anything was cut.
std::string Tail(const std::string& path, std::size_t keep = 1500) {
  const std::string text = ReadWholeFile(path);
  return text.size() > keep ? "..." + text.substr(text.size() - keep) : text;
}

// The rows of the baseline's tables in a run's repaired database: Standard Mode by the name the
// table was listed under (or by its definition page, where Standard Mode lists a definition no
// catalog row names as "Table N"), Advanced Mode by its definition page (it lists "Table N").
void Measure(const FileUnderTest& file, bool advanced, RunResult& run) {
  // Every table starts as not present, so a run with no database, or one that cannot be opened,
  // counts every baseline row as missing.
  run.tables.assign(file.tables.size(), TableResult{});
  if (run.record.database.empty()) return;
  RepairedDatabase db(run.record.database);
  if (!db.IsOpen()) return;
  for (std::size_t i = 0; i < file.tables.size(); ++i) {
    const BaselineTable& table = file.tables[i];
    TableResult& best = run.tables[i];
    for (const WrittenTableRecord& written : run.record.written) {
      // For example, for a baseline table "Orders" at page 5, Standard Mode accepts a written
      // table listed as "Orders", or one listed as "Table 5" whose page is 5. Advanced Mode
      // accepts any written table whose page is 5, whatever its name.
      const bool byPage = written.page == table.page;
      const bool listedByPage = byPage && written.sourceName == "Table " + std::to_string(written.page);
      if (advanced ? !byPage : written.sourceName != table.name && !listedByPage) continue;
      const std::optional<TableRows> rows = db.Rows(written.name);
      if (!rows) continue;
      const std::uint64_t exact = table.rows.FoundIn(*rows);
      // Several written tables can match; the one with the most equal rows wins, and the first
      // match counts even with none equal.
      if (!best.present || exact > best.exact) best = TableResult{true, rows->count, exact};
    }
    run.exact += best.exact;
    // Extra rows are counted only in the best match, as its count above the baseline's.
    run.extra += best.count > table.rows.count ? best.count - table.rows.count : 0;
  }
}

// A table came back short: missing, or with fewer rows than the baseline holds.
bool Short(const BaselineTable& table, const TableResult& result) {
  // Rows in excess never make up for a table: only a count below the baseline's makes it short.
  return !result.present || result.count < table.rows.count;
}
// The baseline's rows that did not come back, counted by number.
std::uint64_t RowsMissing(const BaselineTable& table, const TableResult& result) {
  // For a baseline of 10 rows: a result of 7 rows gives 3 missing, and a result of 12 gives 0.
  return table.rows.count - std::min(result.count, table.rows.count);
}
// Rows that came back with a value that differs.
std::uint64_t RowsGarbled(const BaselineTable& table, const TableResult& result) {
  // For a baseline of 10 rows, a result of 12 rows with 8 equal gives 10 - 8 = 2 garbled; a result
  // of 7 rows with 7 equal gives 0.
  return std::min(result.count, table.rows.count) - result.exact;
}

// The lines of a Standard Mode run that the sound file's own run did not log.
std::vector<std::string> NewLines(const FileUnderTest& file, const RunRecord& record) {
  // Lines are compared whole and exactly, so a line that differs only in a number from one the
  // sound file logged counts as new.
  std::vector<std::string> lines;
  for (const auto* part : {&record.scanLines, &record.saveLines}) {
    for (const std::string& line : *part) {
      if (!file.routine.count(line)) lines.push_back(line);
    }
  }
  return lines;
}

// The losses of a Standard Mode run that no new log line names: tables that came back short,
// and tables that came back whole in number but with rows whose values differ.
struct Unnamed {
  std::vector<std::size_t> shortTables;
  std::vector<std::size_t> garbledTables;
  // Short tables that only a line not speaking of rows names (the strict rule).
  std::vector<std::size_t> looselyNamed;
};

Unnamed UnnamedLosses(const FileUnderTest& file, const RunResult& run) {
  Unnamed unnamed;
  // A run that hung or crashed reports no unnamed losses; the Tally counts it under crashes or
  // hangs instead.
  if (run.Hung() || run.Crashed()) return unnamed;
  const std::vector<std::string> lines = NewLines(file, run.record);
  for (std::size_t i = 0; i < file.tables.size(); ++i) {
    const BaselineTable& table = file.tables[i];
    const bool isShort = Short(table, run.tables[i]);
    // Only tables that came back short or with differing values are looked at.
    if (!isShort && RowsGarbled(table, run.tables[i]) == 0) continue;
    // A table Standard Mode listed by its definition page ("Table N") is named by that name too.
    const std::string byPage = "Table " + std::to_string(table.page);
    const auto names = [&](const std::string& l) { return NamesTable(l, table.name) || NamesTable(l, byPage); };
    const auto namesLoss = [&](const std::string& l) {
      return NamesTableLoss(l, table.name) || NamesTableLoss(l, byPage);
    };
    // Any new line naming the table clears it. A short table is additionally held to the strict
    // rule: when no line names it as a loss, it is listed as loosely named. A garbled table needs
    // only to be named.
    if (std::any_of(lines.begin(), lines.end(), names)) {
      const bool strict = std::any_of(lines.begin(), lines.end(), namesLoss);
      if (isShort && !strict) unnamed.looselyNamed.push_back(i);
      continue;
    }
    (isShort ? unnamed.shortTables : unnamed.garbledTables).push_back(i);
  }
  return unnamed;
}

// A save that says nothing was left out although a table came back short.
bool FalseSuccess(const FileUnderTest& file, const RunResult& run) {
  // Only a save whose end line has that exact ending counts, and only short tables make it false;
  // values that differ alone do not.
  if (!run.SaveEnd().ends_with(kNothingLeftOut)) return false;
  for (std::size_t i = 0; i < file.tables.size(); ++i) {
    if (Short(file.tables[i], run.tables[i])) return true;
  }
  return false;
}

// Totals over copies: one Tally per kind of damage and one for all copies. The std fields are
// Standard Mode; the adv fields are filled only when Advanced Mode runs.
struct Tally {
  std::uint64_t copies = 0, baseRows = 0, stdExact = 0, stdMissing = 0, stdGarbled = 0, stdExtra = 0;
  std::uint64_t advCopies = 0, advBase = 0, advExact = 0;
  std::uint64_t shortTables = 0, missingTables = 0;
  std::uint64_t unnamedCopies = 0, unnamedTables = 0, unnamedMissing = 0, unnamedRows = 0;
  std::uint64_t silentGarbledTables = 0, silentGarbledRows = 0;
  std::uint64_t strictCopies = 0, strictTables = 0, strictRows = 0;
  std::uint64_t falseSuccess = 0, crashes = 0, hangs = 0, autoDetectRefused = 0;
  std::uint64_t notCompleted = 0, noSave = 0, failed = 0, incomplete = 0, stopped = 0;
  std::uint64_t stdBelowAdv = 0, stdBelowAdvRows = 0;

  void Add(const FileUnderTest& file, const CopyResult& copy, bool advanced) {
    const RunResult& s = copy.runs[0];
    ++copies;
    baseRows += file.rows;
    stdExact += s.exact;
    stdExtra += s.extra;
    for (std::size_t i = 0; i < file.tables.size(); ++i) {
      const BaselineTable& table = file.tables[i];
      stdMissing += RowsMissing(table, s.tables[i]);
      stdGarbled += RowsGarbled(table, s.tables[i]);
      shortTables += Short(table, s.tables[i]);
      // The bools add as 0 or 1.
      missingTables += !s.tables[i].present;
    }
    const Unnamed unnamed = UnnamedLosses(file, s);
    if (!unnamed.shortTables.empty()) ++unnamedCopies;
    for (const std::size_t i : unnamed.shortTables) {
      ++unnamedTables;
      if (!s.tables[i].present) ++unnamedMissing;
      unnamedRows += RowsMissing(file.tables[i], s.tables[i]);
    }
    // A copy counts under the strict rule if it has any unnamed short table or any loosely named
    // one; the strict table and row counts sum both lists.
    if (!unnamed.shortTables.empty() || !unnamed.looselyNamed.empty()) ++strictCopies;
    for (const auto* list : {&unnamed.shortTables, &unnamed.looselyNamed}) {
      for (const std::size_t i : *list) {
        ++strictTables;
        strictRows += RowsMissing(file.tables[i], s.tables[i]);
      }
    }
    for (const std::size_t i : unnamed.garbledTables) {
      ++silentGarbledTables;
      silentGarbledRows += RowsGarbled(file.tables[i], s.tables[i]);
    }
    if (FalseSuccess(file, s)) ++falseSuccess;
    // Any dialog message in the Standard Mode run counts as Auto Detect refusing the copy.
    if (!s.record.dialogMessages.empty()) ++autoDetectRefused;
    // Crashes and hangs are counted per run, so with Advanced Mode on one copy can add 2.
    for (int mode = 0; mode < (advanced ? 2 : 1); ++mode) {
      const RunResult& run = copy.runs[mode];
      if (run.Crashed()) ++crashes;
      if (run.Hung()) ++hangs;
    }
    // Only runs that ended on their own are counted as not completed. The prefixes below sort them
    // further, and an end line matching none of them is counted only in notCompleted.
    if (!s.Crashed() && !s.Hung() && !s.SaveCompleted()) {
      ++notCompleted;
      const std::string end = s.SaveEnd();
      if (end.empty()) ++noSave;
      if (end.starts_with("Saving process failed")) ++failed;
      if (end.starts_with("Saving process incomplete")) ++incomplete;
      if (end.starts_with("Saving process stopped")) ++stopped;
    }
    if (advanced) {
      const RunResult& a = copy.runs[1];
      ++advCopies;
      advBase += file.rows;
      advExact += a.exact;
      // Standard Mode falling behind is judged by equal rows, and only the rows Advanced Mode had
      // in excess are added.
      if (s.exact < a.exact) {
        ++stdBelowAdv;
        stdBelowAdvRows += a.exact - s.exact;
      }
    }
  }
};

// When whole is 0 the result is "100.0%"; for example, 3 of 4 gives "75.0%".
std::string Pct(std::uint64_t part, std::uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 100.0);
  return text;
}

// Casts to unsigned long long for the %llu formats.
unsigned long long N(std::uint64_t value) { return static_cast<unsigned long long>(value); }

// The two Advanced Mode columns are printed blank when it is off, so the other columns keep their
// places.
void PrintKindHeader(bool advanced) {
  std::printf("%-8s %6s %9s %9s %6s %7s %7s %7s %6s %7s %-15s %-11s %8s %5s %4s %9s\n", "kind", "copies", "base_rows",
              "std_rows", "std_%", "missing", "garbled", "extra", advanced ? "adv_%" : "", advanced ? "std<adv" : "",
              "unnamed c/t/rows", "silent t/rows", "false_ok", "crash", "hang", "not_saved");
}

void PrintKindLine(const std::string& label, const Tally& t, bool advanced) {
  const std::string unnamed =
      std::to_string(t.unnamedCopies) + "/" + std::to_string(t.unnamedTables) + "/" + std::to_string(t.unnamedRows);
  const std::string silent = std::to_string(t.silentGarbledTables) + "/" + std::to_string(t.silentGarbledRows);
  std::printf("%-8s %6llu %9llu %9llu %6s %7llu %7llu %7llu %6s %7s %-15s %-11s %8llu %5llu %4llu %9llu\n",
              label.c_str(), N(t.copies), N(t.baseRows), N(t.stdExact), Pct(t.stdExact, t.baseRows).c_str(),
              N(t.stdMissing), N(t.stdGarbled), N(t.stdExtra), advanced ? Pct(t.advExact, t.advBase).c_str() : "",
              advanced ? std::to_string(t.stdBelowAdv).c_str() : "", unnamed.c_str(), silent.c_str(), N(t.falseSuccess),
              N(t.crashes), N(t.hangs), N(t.notCompleted));
}

std::string RunSummaryText(const FileUnderTest& file, const RunResult& run) {
  if (run.Hung()) {
    // The record tells which phase the hang happened in, when it knows.
    return "did not end within the limit" + std::string(run.record.scanHang   ? " (scan)"
                                                        : run.record.saveHang ? " (save)"
                                                                              : "");
  }
  if (run.Crashed()) {
    // A signal names the crash; otherwise the exit code is shown, which includes exit 0 without a
    // finished record.
    return run.end.signal ? "crashed (signal " + std::to_string(run.end.signal) + ")"
                          : "ended without its result (exit code " + std::to_string(run.end.exitCode) + ")";
  }
  std::uint64_t missing = 0, garbled = 0;
  for (std::size_t i = 0; i < file.tables.size(); ++i) {
    missing += RowsMissing(file.tables[i], run.tables[i]);
    garbled += RowsGarbled(file.tables[i], run.tables[i]);
  }
  std::string text = std::to_string(run.exact) + " of " + std::to_string(file.rows) + " rows (" +
                     std::to_string(missing) + " missing, " + std::to_string(garbled) + " garbled";
  if (run.extra) text += ", " + std::to_string(run.extra) + " beyond the baseline's count";
  return text + ")";
}

std::string TableText(const BaselineTable& table, const TableResult& result) {
  if (!result.present) return "missing, 0 of " + std::to_string(table.rows.count) + " rows";
  return std::to_string(result.count) + " rows of " + std::to_string(table.rows.count) + ", " +
         std::to_string(result.exact) + " of them equal";
}

// One damaged copy, where something went wrong on its default road (a loss no line names, a
// false success, a crash, a hang, no completed save, rows beyond the sound file's) or it fell
// behind Advanced Mode.
void PrintCopy(const FileUnderTest& file, const CopyResult& copy, bool advanced) {
  // A copy is printed only when its Standard Mode run has an unnamed loss, a false success, a
  // failed save or rows in excess, when either run crashed or hung, or when it recovered fewer
  // equal rows than Advanced Mode.
  const RunResult& s = copy.runs[0];
  const Unnamed unnamed = UnnamedLosses(file, s);
  const bool falseSuccess = FalseSuccess(file, s);
  const bool belowAdvanced = advanced && s.exact < copy.runs[1].exact;
  const bool broken = s.Crashed() || s.Hung() || (advanced && (copy.runs[1].Crashed() || copy.runs[1].Hung()));
  const bool notSaved = !s.Crashed() && !s.Hung() && !s.SaveCompleted();
  if (unnamed.shortTables.empty() && unnamed.garbledTables.empty() && unnamed.looselyNamed.empty() && !falseSuccess &&
      !belowAdvanced && !broken && !notSaved && s.extra == 0) {
    return;
  }

  // The header gives the file, the damage plan's label and seed number, and the damage the copy
  // holds.
  std::printf("\n-- %s %s #%d: %s\n", file.name.c_str(), copy.plan.Label().c_str(), copy.plan.seedNumber,
              copy.what.c_str());
  std::printf("   standard: %s\n", RunSummaryText(file, s).c_str());
  if (advanced) std::printf("   advanced: %s\n", RunSummaryText(file, copy.runs[1]).c_str());
  std::printf("   save: %s\n", s.SaveEnd().empty() ? "none (no save end line)" : s.SaveEnd().c_str());
  if (falseSuccess)
    std::printf("   false success: a table came back short, and the save says \"%s\"\n", kNothingLeftOut);
  for (const std::size_t i : unnamed.shortTables) {
    std::printf("   unnamed loss: \"%s\" (definition page %d): %s\n", file.tables[i].name.c_str(), file.tables[i].page,
                TableText(file.tables[i], s.tables[i]).c_str());
  }
  for (const std::size_t i : unnamed.looselyNamed) {
    std::printf("   loss named only by lines that do not speak of rows: \"%s\" (definition page %d): %s\n",
                file.tables[i].name.c_str(), file.tables[i].page, TableText(file.tables[i], s.tables[i]).c_str());
  }
  for (const std::size_t i : unnamed.garbledTables) {
    std::printf("   garbled, unnamed: \"%s\" (definition page %d): %s\n", file.tables[i].name.c_str(),
                file.tables[i].page, TableText(file.tables[i], s.tables[i]).c_str());
  }
  for (std::size_t i = 0; i < file.tables.size(); ++i) {
    if (s.tables[i].count > file.tables[i].rows.count) {
      std::printf("   more rows than the baseline: \"%s\" (definition page %d): %s\n", file.tables[i].name.c_str(),
                  file.tables[i].page, TableText(file.tables[i], s.tables[i]).c_str());
    }
  }
  for (int mode = 0; mode < (advanced ? 2 : 1); ++mode) {
    // Standard error is shown only for runs that crashed or hung, and only when they wrote
    // something.
    if ((copy.runs[mode].Crashed() || copy.runs[mode].Hung()) && !copy.runs[mode].errors.empty()) {
      std::printf("   %s run's standard error:\n%s\n", mode ? "advanced" : "standard", copy.runs[mode].errors.c_str());
    }
  }
  const std::vector<std::string> lines = NewLines(file, s.record);
  std::printf("   log lines the sound file's run did not log (%zu):\n", lines.size());
  for (std::size_t i = 0; i < lines.size() && i < kLogLinesShown; ++i) std::printf("     %s\n", lines[i].c_str());
  if (lines.size() > kLogLinesShown) std::printf("     ... %zu more\n", lines.size() - kLogLinesShown);
}

class Bench {
 public:
  // m_options is held by reference, so the Options must outlive the Bench; main's optional does.
  Bench(const Options& options, std::string program) : m_options(options), m_pool(std::move(program), options.jobs) {}

  int Run() {
    if (!m_work.IsValid()) {
      std::fprintf(stderr, "cannot make a temporary folder\n");
      return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    for (const std::string& path : FilesToMeasure(m_options)) {
      FileUnderTest file;
      file.path = path;
      file.name = ShortName(path);
      file.sound.bytes = ReadWholeFile(path);
      // A file that reads as empty is left out as unreadable, but still gets a row in the report.
      if (file.sound.bytes.empty()) file.failure = "cannot be read";
      const double mb = static_cast<double>(file.sound.bytes.size()) / (1024.0 * 1024.0);
      // For example, a 10 MB file gets 30 + 2 * 10 = 50 s per phase, and its child's task limit is
      // 2 * 50 + 15 = 115 s.
      file.limitSeconds = m_options.limit ? m_options.limit : 30 + static_cast<int>(2 * mb);
      m_files.push_back(std::move(file));
    }
    if (m_files.empty()) {
      std::fprintf(stderr, "no file to measure (fixtures folder: %s)\n", KESTRUNE_FIXTURES_DIR);
      return 1;
    }
    // The order is required: Baselines sets each file's generation, tables and routine lines,
    // which Copies and Report rely on.
    Baselines();
    Copies();
    Report(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return 0;
  }

 private:
  // A child process task recovering bytes in Standard or Advanced Mode; done is given its result.
  ChildProcesses::Task RunTask(const FileUnderTest& file, bool advanced, std::function<std::string()> bytes,
                               std::function<void(RunResult)> done) {
    // Each run gets a folder of its own, numbered in the order tasks are made.
    const std::string folder = m_work.Path(std::to_string(m_nextRun++));
    RunRequest request;
    request.source = folder + "/src/" + fs::path(file.path).filename().string();
    request.saveFolder = folder + "/saved";
    request.resultFile = folder + "/result.txt";
    request.advanced = advanced;
    request.deletedRecords = m_options.deleted;
    // Baseline runs are made before generation is set from a baseline's record.
    request.manualGeneration = file.sound.generation;
    request.limitSeconds = file.limitSeconds;
    ChildProcesses::Task task;
    task.arguments = ChildArguments(request);
    task.errorFile = folder + "/errors.txt";
    // The task limit allows for both phases at the per-phase limit, plus 15 s.
    task.limit = std::chrono::seconds(2 * file.limitSeconds + 15);
    // The bytes are produced only when the child is about to start, so at most jobs source copies
    // sit on disk at a time.
    task.prepare = [folder, request, bytes = std::move(bytes)] {
      std::error_code error;
      fs::create_directories(folder + "/src", error);
      fs::create_directories(request.saveFolder, error);
      return !error && WriteWholeFile(request.source, bytes());
    };
    // finished runs in this process between waits, one task at a time, so done can write into
    // m_files and m_copies directly. The folder is removed once the record and the error tail have
    // been read.
    task.finished = [this, folder, request, done = std::move(done)](const ChildEnd& end) {
      RunResult run;
      run.end = end;
      run.record = ReadRunRecord(request.resultFile, folder);
      run.errors = Tail(folder + "/errors.txt");
      done(std::move(run));
      std::error_code error;
      fs::remove_all(folder, error);
      Progress();
    };
    // The total grows as tasks are made, so the progress line counts against the tasks made so
    // far.
    ++m_runsTotal;
    return task;
  }

  void Progress() {
    ++m_runsDone;
    // Progress is reported every 100 runs and when the runs done catch up with the total.
    if (m_runsDone == m_runsTotal || m_runsDone % 100 == 0) {
      std::fprintf(stderr, "  %zu of %zu runs\n", m_runsDone, m_runsTotal);
    }
  }

  // The sound files recovered: their rows and their routine log lines.
  void Baselines() {
    std::vector<ChildProcesses::Task> tasks;
    for (FileUnderTest& file : m_files) {
      if (!file.failure.empty()) continue;
      // The lambdas hold references into m_files, so m_files must not be resized from here on.
      const auto bytes = [&file] { return file.sound.bytes; };
      // The generation is Auto Detect's own on the sound file; nothing is chosen by hand.
      tasks.push_back(RunTask(file, false, bytes, [this, &file](RunResult run) {
        // A baseline that did not end cleanly leaves the file out, and so does one where Auto
        // Detect gave no generation or showed a dialog.
        if (run.Crashed() || run.Hung() || !run.record.done) {
          file.failure = "its own recovery did not end (" + RunSummaryText(file, run) + ")";
          return;
        }
        if (run.record.generation == 0 || !run.record.dialogMessages.empty()) {
          file.failure = "Auto Detect refuses it";
          return;
        }
        file.sound.generation = run.record.generation;
        RepairedDatabase db(run.record.database);
        // Every table written by the sound file's run becomes a baseline table. If any of them
        // cannot be read back, the file is left out.
        for (const WrittenTableRecord& written : run.record.written) {
          std::optional<TableRows> rows = db.Rows(written.name);
          if (!rows) {
            file.failure = "its repaired table \"" + written.name + "\" cannot be read";
            return;
          }
          file.rows += rows->count;
          file.tables.push_back({written.sourceName, written.page, std::move(*rows)});
        }
        for (const auto* part : {&run.record.scanLines, &run.record.saveLines}) {
          file.routine.insert(part->begin(), part->end());
        }
        // The baseline is kept, but a save that did not complete still leaves the file out.
        if (!run.SaveCompleted()) file.failure = "its own save did not complete: " + run.SaveEnd();
      }));
    }
    m_pool.RunAll(std::move(tasks));
    tasks.clear();
    // Advanced Mode runs on sound files after all the Standard Mode baselines, and only for files
    // still measured.
    if (!m_options.advanced) return;
    for (FileUnderTest& file : m_files) {
      if (!file.failure.empty()) continue;
      const auto bytes = [&file] { return file.sound.bytes; };
      tasks.push_back(RunTask(file, true, bytes, [&file](RunResult run) {
        Measure(file, true, run);
        // advancedRows stays empty after a crash or hang, which the report prints as "failed".
        if (!run.Crashed() && !run.Hung()) file.advancedRows = run.exact;
      }));
    }
    m_pool.RunAll(std::move(tasks));
  }

  void Copies() {
    std::vector<ChildProcesses::Task> tasks;
    for (std::size_t f = 0; f < m_files.size(); ++f) {
      FileUnderTest& file = m_files[f];
      if (!file.failure.empty()) continue;
      // The page information and the baseline's page-to-name map go into the sound file before its
      // damage plans are made.
      ReadPageInfo(file.sound);
      for (const BaselineTable& table : file.tables) file.sound.tables.emplace(table.page, table.name);
      for (const DamagePlan& plan :
           PlansFor(file.name, m_options.kinds, m_options.seeds, m_options.seed, m_options.header)) {
        // The damaged copy is made here only for its description. Its bytes are made again in each
        // run's prepare, which relies on the same plan always giving the same bytes.
        m_copies.push_back(CopyResult{f, plan, MakeDamagedCopy(file.sound, plan).what, {}});
      }
    }
    for (std::size_t c = 0; c < m_copies.size(); ++c) {
      const FileUnderTest& file = m_files[m_copies[c].file];
      for (int mode = 0; mode < (m_options.advanced ? 2 : 1); ++mode) {
        // The copy is found by index, since m_copies is not resized once this loop starts.
        const auto bytes = [this, c, &file] { return MakeDamagedCopy(file.sound, m_copies[c].plan).bytes; };
        tasks.push_back(RunTask(file, mode == 1, bytes, [this, c, mode, &file](RunResult run) {
          Measure(file, mode == 1, run);
          m_copies[c].runs[mode] = std::move(run);
        }));
      }
    }
    m_pool.RunAll(std::move(tasks));
  }

  void Report(double seconds) {
    const bool advanced = m_options.advanced;
    std::size_t measured = 0;
    // The bools add as 0 or 1, counting files with no failure.
    for (const FileUnderTest& file : m_files) measured += file.failure.empty();
    std::printf(
        "damage recovery: %zu files, %zu damaged copies (%d seeds per variant), each recovered in Standard Mode%s, "
        "Auto Detect, deleted records %s, everything saved\n",
        measured, m_copies.size(), m_options.seeds, advanced ? " and Advanced Mode" : "",
        m_options.deleted ? "shown" : "not shown");
    std::printf("%s\n%s\n\n", kNamingRule, kStrictNamingRule);

    std::printf("%-36s %3s %6s %6s %8s %12s\n", "file", "gen", "pages", "tables", "rows", "adv_on_sound");
    for (const FileUnderTest& file : m_files) {
      if (!file.failure.empty()) {
        std::printf("%-36s left out: %s\n", file.name.c_str(), file.failure.c_str());
        continue;
      }
      std::printf("%-36s %3d %6zu %6zu %8llu %12s\n", file.name.c_str(), file.sound.generation, file.sound.pages.size(),
                  file.tables.size(), static_cast<unsigned long long>(file.rows),
                  !advanced           ? ""
                  : file.advancedRows ? Pct(*file.advancedRows, file.rows).c_str()
                                      : "failed");
    }

    // order keeps the labels in first-seen order, since the map alone would sort them.
    std::map<std::string, Tally> kinds;
    std::vector<std::string> order;
    Tally total;
    for (const CopyResult& copy : m_copies) {
      const std::string label = copy.plan.Label();
      if (!kinds.count(label)) order.push_back(label);
      // Each copy counts both in its kind's tally and in the total.
      kinds[label].Add(m_files[copy.file], copy, advanced);
      total.Add(m_files[copy.file], copy, advanced);
    }

    if (m_options.verbose) {
      for (const CopyResult& copy : m_copies) PrintCopy(m_files[copy.file], copy, advanced);
    }

    std::printf("\n");
    PrintKindHeader(advanced);
    for (const std::string& label : order) PrintKindLine(label, kinds[label], advanced);
    PrintKindLine("all", total, advanced);

    std::printf("\ncopies: %llu\n", N(total.copies));
    std::printf("baseline rows over all copies: %llu\n", N(total.baseRows));
    std::printf(
        "rows recovered, Standard Mode (the default road): %llu (%s); by number only: %llu (%s); missing: "
        "%llu; garbled (present, a value differs): %llu; rows beyond the baseline's count: %llu\n",
        N(total.stdExact), Pct(total.stdExact, total.baseRows).c_str(), N(total.baseRows - total.stdMissing),
        Pct(total.baseRows - total.stdMissing, total.baseRows).c_str(), N(total.stdMissing), N(total.stdGarbled),
        N(total.stdExtra));
    if (advanced) {
      std::printf("rows recovered, Advanced Mode: %llu (%s)\n", N(total.advExact),
                  Pct(total.advExact, total.advBase).c_str());
      std::printf("copies where Standard Mode recovers fewer rows than Advanced Mode: %llu (%llu rows)\n",
                  N(total.stdBelowAdv), N(total.stdBelowAdvRows));
    }
    std::printf("tables short (missing, or fewer rows), Standard Mode: %llu (%llu missing)\n", N(total.shortTables),
                N(total.missingTables));
    std::printf(
        "losses not named (tables short, no line names them): %llu copies, %llu tables (%llu missing from "
        "the save), %llu rows\n",
        N(total.unnamedCopies), N(total.unnamedTables), N(total.unnamedMissing), N(total.unnamedRows));
    std::printf("losses not named under the strict rule: %llu copies, %llu tables, %llu rows\n", N(total.strictCopies),
                N(total.strictTables), N(total.strictRows));
    std::printf(
        "garbled, not named (every row back, some values differ, no line names the table): %llu tables, "
        "%llu rows\n",
        N(total.silentGarbledTables), N(total.silentGarbledRows));
    std::printf("false success (\"%s\" although a table came back short): %llu saves\n", kNothingLeftOut,
                N(total.falseSuccess));
    std::printf("crashes: %llu; hangs: %llu (runs of either mode)\n", N(total.crashes), N(total.hangs));
    std::printf(
        "saves not completed, Standard Mode: %llu (no save: %llu, failed: %llu, incomplete: %llu, stopped: "
        "%llu)\n",
        N(total.notCompleted), N(total.noSave), N(total.failed), N(total.incomplete), N(total.stopped));
    std::printf("Auto Detect refused (version chosen by hand): %llu copies\n", N(total.autoDetectRefused));
    std::printf("elapsed_s: %.1f\n", seconds);
    // The ratio is Standard Mode's equal rows over the baseline rows, and 1.0 when there are none.
    std::printf("ratio: %.4f\n",
                total.baseRows ? static_cast<double>(total.stdExact) / static_cast<double>(total.baseRows) : 1.0);
  }

  const Options& m_options;
  // The work folder, with every run's folder under it, is deleted when the Bench goes.
  bench::WorkFolder m_work{"kestrune-damage"};
  ChildProcesses m_pool;
  std::vector<FileUnderTest> m_files;
  std::vector<CopyResult> m_copies;
  std::size_t m_nextRun = 0;
  std::size_t m_runsTotal = 0;
  std::size_t m_runsDone = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The same executable serves as the child: ChildProcesses spawns it again with "--child" first,
  // and the child runs a single recovery and exits.
  if (!arguments.empty() && arguments[0] == "--child") {
    RunRequest request;
    if (!ParseChildArguments(arguments, request)) return 2;
    return RunRecovery(request);
  }
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    Usage();
    return 2;
  }
  std::error_code error;
  // This program's own path is read from /proc, so the children can run this same build.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "cannot find this program's own path: %s\n", error.message().c_str());
    return 1;
  }
  Bench bench(*options, self.string());
  return bench.Run();
}
