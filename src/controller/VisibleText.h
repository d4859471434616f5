#pragma once

#include <string>
#include <string_view>

namespace controller {

// Text read from a damaged file (a table's or a query's name) as a log line or a one-line
// caption shows it: nothing in it can break the line or make it invalid UTF-16.
//  - C0 control characters U+0000..U+001F and DEL become the Control Pictures block's symbol of
//    the same character (CR -> U+240D, LF -> U+240A, TAB -> U+2409, DEL -> U+2421);
//  - the other characters that end a line (NEL U+0085, LINE SEPARATOR U+2028, PARAGRAPH
//    SEPARATOR U+2029) become U+2424 (SYMBOL FOR NEWLINE), the other C1 controls U+FFFD;
//  - a surrogate without its pair becomes U+FFFD (REPLACEMENT CHARACTER).
// Everything else stays as it is, so a text that holds none of these is returned unchanged.
std::u16string VisibleText(std::u16string_view text);

// Whole UTF-16: only the lone surrogates replaced by U+FFFD.
std::u16string WholeUtf16(std::u16string_view text);

}  // namespace controller
