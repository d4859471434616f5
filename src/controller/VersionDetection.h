#pragma once

#include <cstdint>
#include <optional>

#include <memory>

#include "reader/ByteSource.h"

namespace controller {

// What version detection decided for a file: the format generation (3 older, 4 newer) and
// the database key the new reader takes.
struct DetectedVersion {
  int generation = 0;
  std::uint32_t databaseKey = 0;
  // Auto Detect found the header damaged (or junk in front of the file) and read the
  // generation from the pages; the bytes before the first page, as the pages lie.
  bool fromPages = false;
  std::int64_t bytesBeforeFirstPage = 0;
};

// Decides the generation of the file the probe holds, for the settings dialog's version
// choice (FileSettingsDialog::VersionChoice; a choice of none counts as Auto Detect).
//
// A manual choice is taken as it is, with the key stored at offset 62. Auto Detect reads the
// header as stored: when it reads as a header (the format's signature at offset 4), the
// version byte at offset 20 decides (0 older; 1 or 2 newer) provided the byte at offset 1024
// is 0, and anything else is refused. When it does not read as a header (zeroed, overwritten,
// junk in front of the file), the pages themselves decide (GenerationFromPages), with the key
// read where the header starts. Nothing when Auto Detect cannot decide.
std::optional<DetectedVersion> DetectVersion(std::unique_ptr<reader::ByteSource>& probe, int versionChoice);

}  // namespace controller
