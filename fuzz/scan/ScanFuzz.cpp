// Feeds arbitrary bytes to the scan as a damaged file: the frame with an in-memory window,
// a reader of each generation over the bytes, and the scan worker's whole road run on this
// thread: the census, the catalog search and the catalog's listing with every table's indexes,
// the saved queries and the relationships (Standard Mode, system tables and deleted rows
// asked for), then the definition pages of Advanced Mode.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controller/RecoveryFrame.h"
#include "controller/ScanWorker.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/Text.h"
#include "support/ui/FakeUi.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kestrune-scan-fuzz-" + std::to_string(::getpid()) + ".mdb";
  }();
  return path;
}

void Scan(int generation, int mode, std::uint32_t key) {
  FakeUi ui;
  RecoveryAppState app;
  RecoveryFrame frame(app, ui);
  frame.m_reader = generation == 3 ? AdoptReader(new Mdb3_Info()) : AdoptReader(new Mdb_Info());
  frame.m_reader->m_databaseKey = key;
  app.m_sourcePath = Utf8ToUtf16(InputPath());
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
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::uint32_t key = size >= 66 ? u32le(ByteView(data, size), 62) : 0;
  for (const int generation : {3, 4}) {
    Scan(generation, 1, key);
    Scan(generation, 2, key);
  }
  std::remove(InputPath().c_str());
  return 0;
}
