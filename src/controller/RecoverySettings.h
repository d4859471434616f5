#pragma once

#include <string>

namespace controller {

// The choices of the last accepted file settings dialog.
struct RecoverySettings {
  int m_recoveryMode = 0;        // 1 Standard Mode, 2 Advanced Mode
  int m_formatGeneration = 0;    // 3 older (Jet 3), 4 newer (Jet 4); set by version detection
  int m_showDeletedRecords = 0;  // 1 when "Show Deleted Records" was checked
  int m_showSystemTables = 0;    // 1 when "Show System Tables" was checked
  std::u16string m_sourcePath;   // the damaged file's path as typed or browsed
};

}  // namespace controller
