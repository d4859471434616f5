#pragma once
// Codes that every part of the reader shares: those of the file format (page and
// column types, in FileFormat.h) and how cell texts are formatted.

#include "reader/FileFormat.h"

namespace reader {

// How CellText formats a value: only Writer differs (yes/no as "-1"/"0", OLE
// values handed on as bytes); Export gives the Display texts.
enum class CellTextMode : int {
  Display = 0,
  Writer = 1,
  Export = 2,
};

}  // namespace reader
