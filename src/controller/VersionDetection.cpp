/*
 * Picks a file's format generation and database key in one of three ways, tried in order. A manual
 * choice in the settings dialog is taken as it stands. Otherwise, a file whose header reads as a
 * header gives its version byte. Failing both, the pages are probed. A header that reads as one
 * but fails its checks yields no version, and the page probe is not tried for it.
 */
#include "controller/VersionDetection.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "controller/FileSettingsDialog.h"
#include "reader/FileFormat.h"
#include "reader/GenerationProbe.h"

namespace controller {

namespace {

// The byte Auto Detect requires to be 0 where the header reads as one.
constexpr std::uint64_t kProbeOffset = 1024;

// The byte at offset, 0xFF when the file is too short to hold it.
std::uint8_t ByteAt(const reader::ByteSource& file, std::uint64_t offset) {
  std::uint8_t b = 0;
  // A read that returns anything but one byte gives 0xFF, which fails every "must be 0" test here.
  return file.ReadAt(offset, std::span<std::uint8_t>(&b, 1)) == 1 ? b : 0xFF;
}

bool HeaderReadsAsHeader(const reader::ByteSource& file) {
  std::array<std::uint8_t, sizeof reader::kJetFormatName> signature{};
  // A short read of the signature means the file has no header.
  if (file.ReadAt(reader::kHeaderFormatNameAt, signature) != static_cast<std::int64_t>(signature.size())) return false;
  if (ByteAt(file, 0) != 0) return false;
  return std::memcmp(signature.data(), reader::kJetFormatName, signature.size()) == 0 ||
         std::memcmp(signature.data(), reader::kAceFormatName, signature.size()) == 0;
}

}  // namespace

std::optional<DetectedVersion> DetectVersion(std::unique_ptr<reader::ByteSource>& source, int versionChoice) {
  if (!source) return std::nullopt;
  const reader::ByteSource& probe = *source;
  if (versionChoice == FileSettingsDialog::kAccess97 || versionChoice == FileSettingsDialog::kAccess2000To2010) {
    DetectedVersion manual;
    manual.generation =
        versionChoice == FileSettingsDialog::kAccess97 ? reader::kOlderGeneration : reader::kNewerGeneration;
    manual.databaseKey = StoredDatabaseKey(probe, 0);
    return manual;
  }
  if (HeaderReadsAsHeader(probe)) {
    const std::optional<int> generation =
        reader::GenerationOfHeaderVersion(ByteAt(probe, reader::kHeaderVersionOffset));
    if (ByteAt(probe, kProbeOffset) != 0 || !generation) return std::nullopt;
    DetectedVersion detected;
    detected.generation = *generation;
    detected.databaseKey = StoredDatabaseKey(probe, 0);
    return detected;
  }
  // Only the page probe takes the owning pointer; it also reports how many bytes lie before the
  // first page.
  const std::optional<reader::GenerationGuess> guess = GenerationFromPages(source);
  if (!guess) return std::nullopt;
  DetectedVersion detected;
  detected.generation = guess->generation;
  detected.databaseKey = guess->databaseKey;
  detected.fromPages = true;
  detected.bytesBeforeFirstPage = guess->baseOffset;
  return detected;
}

}  // namespace controller
