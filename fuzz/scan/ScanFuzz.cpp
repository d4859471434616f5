// Feeds arbitrary bytes to the scan as a damaged file: the frame with an in-memory window,
// a reader of each generation over the bytes, and the scan worker's whole road run on this
// thread: the census, the catalog search and the catalog's listing with every table's indexes,
// the saved queries and the relationships (Standard Mode, system tables and deleted rows
// asked for), then the definition pages of Advanced Mode. Auto Detect reads the bytes first.

#include <cstdint>
#include <memory>
#include <vector>

#include "controller/RecoveryFrame.h"
#include "controller/ScanWorker.h"
#include "controller/VersionDetection.h"
#include "reader/ByteSource.h"
#include "reader/GenerationProbe.h"
#include "reader/MdbParent.h"
#include "support/ui/FakeUi.h"

namespace {

void Scan(const std::uint8_t* data, std::size_t size, int generation, int mode, std::uint32_t key) {
  FakeUi ui;
  RecoveryAppState app;
  RecoveryFrame frame(app, ui);
  frame.m_reader = AdoptReader(NewReader(generation).release());
  frame.m_reader->SetDatabaseKey(key);
  frame.m_reader->OpenSource(std::make_unique<MemorySource>(std::vector<std::uint8_t>(data, data + size)));
  app.m_sourcePath = u"fuzz.mdb";
  app.m_recoveryMode = mode;
  app.m_formatGeneration = generation;
  app.m_showDeletedRecords = 1;
  app.m_showSystemTables = 1;
  frame.m_formatGenerationCopy = static_cast<std::uint8_t>(generation);
  frame.m_showDeletedRecordsCopy = 1;
  frame.SetProcessRunning(1);
  // The scan's window calls run at once: this thread is the window's thread.
  ScanWorker(frame).Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Auto Detect over the bytes: the header, or the pages of both generations.
  std::unique_ptr<ByteSource> probe = std::make_unique<MemorySource>(std::vector<std::uint8_t>(data, data + size));
  DetectVersion(probe, FileSettingsDialog::kAutoDetect);
  const std::uint32_t key = size >= 66 ? u32le(ByteView(data, size), 62) : 0;
  for (const int generation : {3, 4}) {
    Scan(data, size, generation, 1, key);
    Scan(data, size, generation, 2, key);
  }
  return 0;
}
