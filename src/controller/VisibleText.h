#pragma once

#include <string>
#include <string_view>

namespace controller {

// Text read from a damaged file (a table's, a column's or a query's name) as the window shows it
// in the log, the caption bar, the object tree and the grid's headings: nothing in it can break
// a line or hide, and it is drawn with characters every font has. The same text looks the same
// in all four, and the saved log holds what the log list shows.
//  - TAB, LF and CR become the escapes \t, \n and \r; the other C0 control characters
//    U+0000..U+001F, DEL and the C1 control characters U+0080..U+009F become \xHH (two
//    upper-case hexadecimal digits: \x00, \x1B, \x7F, \x85);
//  - the other characters that end a line, LINE SEPARATOR and PARAGRAPH SEPARATOR, become
//    \u2028 and \u2029;
//  - a surrogate without its pair becomes U+FFFD (REPLACEMENT CHARACTER).
// Everything else stays as it is (a backslash too), so a text that holds none of these is
// returned unchanged. Only the window shows this form: the text itself (the names the save
// writes, the tree's item texts) keeps its characters.
std::u16string VisibleText(std::u16string_view text);

// An item's text (or the caption built from one) as one line: the line ends at its end left
// out (a relationship's item text ends with one), the rest as VisibleText.
std::u16string VisibleLine(std::u16string_view text);

// Whole UTF-16: only the lone surrogates replaced by U+FFFD.
std::u16string WholeUtf16(std::u16string_view text);

}  // namespace controller
