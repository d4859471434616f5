#pragma once
// When the log names a table: the rule by which a loss counts as named, and its text for the
// benchmark's output.

#include <string>
#include <string_view>

namespace damagebench {

// The rule, as printed.
inline constexpr char kNamingRule[] =
    "A table's loss counts as named when a log line of the scan or the save, one that the sound file's own run "
    "did not log, holds the table's name in quotes (\"Orders\" or 'Orders'), begins with it followed by '[' or "
    "':', or lists it after \": \" or \", \" up to \",\", \".\", \";\", \" (\" or the line's end.";

// The stricter rule, as printed: a line about a value, an index or a column's name names the
// table, but says nothing of rows that did not come back.
inline constexpr char kStrictNamingRule[] =
    "Under the strict rule the naming line must also speak of rows, pages, the definition or the catalog (its text "
    "holds \"row\", \"page\", \"definition\" or \"catalog\"), or say that the table is not saved.";

// Whether the line names the table under the rule (the line is taken to be one the sound
// file's run did not log).
bool NamesTable(std::string_view line, std::string_view name);
// Whether it names it under the strict rule.
bool NamesTableLoss(std::string_view line, std::string_view name);

}  // namespace damagebench
