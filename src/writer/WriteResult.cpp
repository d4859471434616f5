/*
 * Builds the one-paragraph text that reports a save's outcome from a WriteResult. SaveOutcomeText
 * picks a heading by outcome and, where it applies, adds Contents (what the database holds),
 * NotWritten (what a failure left out) and KeptAs (where the file is kept). The helpers read only
 * the result.
 */
#include "writer/WriteResult.h"

#include "base/NumberText.h"
#include "writer/WriterText.h"

namespace writer {

namespace {

// The engine's description of the failure, or its number where it gave none.
std::u16string Reason(const WriteResult& result) {
  // Falls back to the number when there is no description: code 3000 gives "Engine error 3000.".
  if (!result.errorDescription.empty()) return result.errorDescription;
  return u"Engine error " + base::NumberText(result.errorCode) + u".";
}

// "1 table", "2 tables".
std::u16string Count(std::uint64_t n, const std::u16string& one, const std::u16string& many) {
  // Only 1 takes the singular: 0 gives "0 tables".
  return base::NumberText(n) + u" " + (n == 1 ? one : many);
}

// What the database holds, and how many objects the log names as left out or
// changed.
std::u16string Contents(const WriteResult& r) {
  // With no notes logged, the trailing "; " is dropped: a completed save gives "2 tables with 10
  // rows, 1 index, 0 saved queries, 0 relationships; nothing was left out.", and any other outcome
  // ends with ".".
  std::u16string text = Count(static_cast<std::uint64_t>(r.tablesSaved), u"table", u"tables") + u" with " +
                        Count(r.rowsSaved, u"row", u"rows");
  if (r.deletedRowsSaved > 0) {
    text += u" (" + base::NumberText(r.deletedRowsSaved) + u" of them marked deleted, listed in MSysDeletedRows)";
  }
  text += u", " + Count(static_cast<std::uint64_t>(r.indexesSaved), u"index", u"indexes") + u", " +
          Count(static_cast<std::uint64_t>(r.queriesSaved), u"saved query", u"saved queries") + u", " +
          Count(static_cast<std::uint64_t>(r.relationshipsSaved), u"relationship", u"relationships") + u"; ";
  if (r.notesLogged == 0) {
    text.resize(text.size() - 2);
    return text + (r.outcome == WriteOutcome::Completed ? u"; nothing was left out." : u".");
  }
  return text + Count(static_cast<std::uint64_t>(r.notesLogged), u"object", u"objects") +
         u" left out or changed, each named in the log with its reason.";
}

// The checked tables a failure kept from being written whole: those the kept
// file holds in part, with the rows it holds of each, then those it does not
// hold, by count and name.
std::u16string NotWritten(const WriteResult& r) {
  std::u16string text;
  // When fileLost holds text, no tables or phases are listed at all.
  if (!r.fileLost.empty()) return text;
  if (!r.tablesInPart.empty()) {
    text += u" Written in part: ";
    for (std::size_t i = 0; i < r.tablesInPart.size(); ++i) {
      const WriteResult::TablePart& part = r.tablesInPart[i];
      // rowsKept 0, 1 and 5 read "none of its rows is", "1 of its rows is" and "5 of its rows
      // are".
      text += (i ? u", " : u"") + Quoted(part.name) + u" (" +
              (part.rowsKept == 0   ? std::u16string(u"none of its rows is")
               : part.rowsKept == 1 ? std::u16string(u"1 of its rows is")
                                    : base::NumberText(part.rowsKept) + u" of its rows are") +
              u" in the kept file)";
    }
    text += u".";
  }
  if (!r.tablesNotWritten.empty()) {
    // At most ten names are listed, and ", ..." marks the rest.
    constexpr std::size_t kNamed = 10;
    text += u" Not written: " + base::NumberText(r.tablesNotWritten.size()) + u" of the " +
            base::NumberText(r.tablesChecked) + u" checked tables (";
    for (std::size_t i = 0; i < r.tablesNotWritten.size() && i < kNamed; ++i) {
      text += (i ? u", " : u"") + Quoted(r.tablesNotWritten[i]);
    }
    if (r.tablesNotWritten.size() > kNamed) text += u", ...";
    text += u").";
  }
  if (!r.phasesNotRun.empty()) {
    text += u" Not written, or only in part: ";
    for (std::size_t i = 0; i < r.phasesNotRun.size(); ++i) {
      // Phases are joined as a list: ["indexes", "relationships"] gives "indexes and
      // relationships".
      text += (i == 0 ? u"" : i + 1 == r.phasesNotRun.size() ? u" and " : u", ") + r.phasesNotRun[i];
    }
    text += u".";
  }
  return text;
}

// Where the file of the run is, or what became of it.
std::u16string KeptAs(const WriteResult& r) {
  // A fileLost equal to errorDescription adds nothing, since Reason has already put that text into
  // the message.
  if (!r.fileLost.empty()) return r.fileLost == r.errorDescription ? u"" : u" " + r.fileLost;
  if (r.databasePath.empty()) return u"";
  if (r.keptWhole) {
    return (r.stopped ? u" The repaired database, with what was saved before the stop, is kept as "
                      : u" The repaired database is whole and kept as ") +
           r.databasePath + u" (rename it to use it); it holds " + Contents(r);
  }
  return u" The incomplete database is kept as " + r.databasePath + u".";
}

}  // namespace

std::u16string SaveOutcomeText(const WriteResult& result) {
  switch (result.outcome) {
    case WriteOutcome::Completed:
      return u"Saving process completed. The repaired database " + result.databasePath + u" holds " + Contents(result);
    case WriteOutcome::Stopped:
      return u"Saving process stopped: the repaired database " + result.databasePath +
             u" holds what was saved before the stop: " + Contents(result);
    case WriteOutcome::NotCreated:
      return u"Saving process failed: the repaired database could not be created. " + Reason(result) +
             u" Nothing was written.";
    case WriteOutcome::Failed: {
      // namingFailed takes precedence over closeFailed when both are set.
      const std::u16string head =
          result.namingFailed  ? u"Saving process failed: the repaired database could not be given its name. "
          : result.closeFailed ? u"Saving process failed: the repaired database could not be closed properly. "
                               : u"Saving process failed while the repaired database was written. ";
      return head + Reason(result) + NotWritten(result) + KeptAs(result);
    }
    case WriteOutcome::Incomplete:
      return u"Saving process incomplete: " + result.sourceChange +
             u" What was saved may be cut short or mixed with other data; save again from a copy of the file that "
             u"no other program changes." +
             KeptAs(result) + (result.fileLost.empty() ? u" It holds " + Contents(result) : u"");
  }
  // Reached only for an outcome value outside the listed cases.
  return u"Saving process failed.";
}

}  // namespace writer
