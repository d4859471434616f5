/*
 * Decides whether one log line names a table. NamesTable tries three forms in turn: the name in
 * double or single quotes, the name opening the line before '[' or ':', and the name listed after
 * ": " or ", " and closed as EndsListedName allows. NamesTableLoss applies NamesTable first, then
 * also asks for a row, page, definition or catalog word, or a not-saved sentence.
 */
#include "LossNaming.h"

#include <string>

namespace damagebench {

namespace {

// rest is the text just after a candidate name, so a longer name fails here: in "lost:
// OrdersArchive" the rest after "Orders" begins with 'A'.
bool EndsListedName(std::string_view rest) {
  return rest.empty() || rest[0] == ',' || rest[0] == '.' || rest[0] == ';' || rest.starts_with(" (");
}

}  // namespace

bool NamesTable(std::string_view line, std::string_view name) {
  if (name.empty()) return false;
  for (const char quote : {'"', '\''}) {
    const std::string quoted = std::string(1, quote) + std::string(name) + std::string(1, quote);
    if (line.find(quoted) != std::string_view::npos) return true;
  }
  if (line.starts_with(name) && line.size() > name.size() && (line[name.size()] == '[' || line[name.size()] == ':')) {
    return true;
  }
  // Each occurrence is tried, resuming one character past the last hit; "Lost rows: Orders (3
  // pages)" matches, with ": " before it and " (" after it.
  for (std::size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    const std::string_view before = line.substr(0, at);
    if ((before.ends_with(": ") || before.ends_with(", ")) && EndsListedName(line.substr(at + name.size()))) {
      return true;
    }
  }
  return false;
}

bool NamesTableLoss(std::string_view line, std::string_view name) {
  if (!NamesTable(line, name)) return false;
  for (const std::string_view word : {"row", "page", "definition", "catalog"}) {
    if (line.find(word) != std::string_view::npos) return true;
  }
  const std::string quoted = "\"" + std::string(name) + "\"";
  return line.find("Table " + quoted + " is not saved") != std::string_view::npos ||
         line.find("table " + quoted + " was not saved") != std::string_view::npos;
}

}  // namespace damagebench
