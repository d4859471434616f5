#pragma once
// A file whose one user table "Notes" holds rows with a long memo value each: the catalog at
// page 2 names it, every row (an Id and the memo) refers to the same chain of long-value
// records, so that a file of a few megabytes lists as many megabytes of text per row. The
// memo's text is "Note 0000 " followed by letters, as UTF-16 in the newer generation.

#include <cstddef>
#include <string>

#include "support/Layers.h"
#include "support/writer/SyntheticDatabase.h"

struct LargeMemoFile {
  std::string path;                // empty when it could not be written
  std::size_t memoCharacters = 0;  // the text length of each row's memo
};

// Writes the file into db's folder (db: a fresh newer-generation SyntheticDatabase).
LargeMemoFile WriteLargeMemoFile(SyntheticDatabase& db, int rows, std::size_t memoCharacters);

// The memo's text as the listing decodes it.
std::u16string LargeMemoText(std::size_t memoCharacters);
