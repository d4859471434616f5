#pragma once

#include <cstdint>
#include <string>

namespace controller {

// The choices of the last accepted file settings dialog.
struct RecoverySettings {
  int m_recoveryMode = 0;        // 1 Standard Mode, 2 Advanced Mode
  int m_formatGeneration = 0;    // 3 older (Jet 3), 4 newer (Jet 4); set by version detection
  int m_showDeletedRecords = 0;  // 1 when "Show Deleted Records" was checked
  int m_showSystemTables = 0;    // 1 when "Show System Tables" was checked
  std::u16string m_sourcePath;   // the damaged file's path as typed or browsed
  // How Auto Detect decided the generation: false when it was chosen by hand or read from the
  // file's header; true when the header was found damaged and the pages decided, with the
  // bytes that lie before the file's first page (0: none, the header page itself is damaged).
  bool m_versionFromPages = false;
  std::int64_t m_bytesBeforeFirstPage = 0;
};

}  // namespace controller
