#include "controller/VersionDetection.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "controller/FileSettingsDialog.h"
#include "reader/GenerationProbe.h"

namespace {

constexpr std::uint64_t kVersionOffset = 20;
constexpr std::uint64_t kProbeOffset = 1024;
constexpr std::uint64_t kSignatureOffset = 4;
constexpr char kJetSignature[] = "Standard Jet DB";  // with its terminating zero
constexpr char kAceSignature[] = "Standard ACE DB";

// The byte at offset, 0xFF when the file is too short to hold it.
std::uint8_t ByteAt(const SourceFile& file, std::uint64_t offset) {
  std::uint8_t b = 0;
  return file.ReadAt(offset, std::span<std::uint8_t>(&b, 1)) == 1 ? b : 0xFF;
}

bool HeaderReadsAsHeader(const SourceFile& file) {
  std::array<std::uint8_t, sizeof kJetSignature> signature{};
  if (file.ReadAt(kSignatureOffset, signature) != static_cast<std::int64_t>(signature.size())) return false;
  if (ByteAt(file, 0) != 0) return false;
  return std::memcmp(signature.data(), kJetSignature, signature.size()) == 0 ||
         std::memcmp(signature.data(), kAceSignature, signature.size()) == 0;
}

}  // namespace

std::optional<DetectedVersion> DetectVersion(SourceFile& probe, int versionChoice) {
  if (versionChoice == FileSettingsDialog::kAccess97 || versionChoice == FileSettingsDialog::kAccess2000To2010) {
    DetectedVersion manual;
    manual.generation = versionChoice == FileSettingsDialog::kAccess97 ? 3 : 4;
    manual.databaseKey = StoredDatabaseKey(probe, 0);
    return manual;
  }
  if (HeaderReadsAsHeader(probe)) {
    const std::uint8_t version = ByteAt(probe, kVersionOffset);
    if (ByteAt(probe, kProbeOffset) != 0 || version > 2) return std::nullopt;
    DetectedVersion detected;
    detected.generation = version == 0 ? 3 : 4;
    detected.databaseKey = StoredDatabaseKey(probe, 0);
    return detected;
  }
  const std::optional<GenerationGuess> guess = GenerationFromPages(probe);
  if (!guess) return std::nullopt;
  DetectedVersion detected;
  detected.generation = guess->generation;
  detected.databaseKey = guess->databaseKey;
  return detected;
}
