#pragma once

#include <string>

// The text of a path after its last "/" (the whole text when it has none), in upper case: each
// character takes its simple upper case, so the name keeps its length ("ß" stays one character;
// a surrogate pair is one character).
std::u16string UpperCaseFileName(const std::u16string& path);

// The text in upper case, character by character as UpperCaseFileName does.
std::u16string UpperCaseText(const std::u16string& text);
