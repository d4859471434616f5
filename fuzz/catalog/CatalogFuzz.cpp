// Feeds arbitrary bytes to the catalog layer as a damaged file: Auto Detect reads the bytes
// first, then a reader of each generation over them gives the catalog of each mode (the census,
// the catalog search and the catalog's listing with every table's indexes, the saved queries
// with their rows and the relationships, system tables asked for; then the definition pages of
// Advanced Mode), and every listed saved query's statement is rebuilt. No window, no frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/CatalogScan.h"
#include "controller/FileSettingsDialog.h"
#include "controller/VersionDetection.h"
#include "reader/ByteSource.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "support/Layers.h"

namespace {

// A link that never stops and reports nowhere.
class QuietLink : public CatalogLink {
 public:
  bool StopRequested() const override { return false; }
  void SetProgressPos(std::uint32_t) override {}
  void SetProgressRange(std::uint32_t, std::uint32_t) override {}
  void LogLine(const std::u16string&) override {}
};

void ReadCatalogOf(const std::uint8_t* data, std::size_t size, int generation, bool advanced, std::uint32_t key) {
  std::unique_ptr<MdbParent> reader;
  if (generation == 3) {
    reader = std::make_unique<Mdb3_Info>();
  } else {
    reader = std::make_unique<Mdb_Info>();
  }
  reader->SetDatabaseKey(key);
  reader->OpenSource(std::make_unique<MemorySource>(std::vector<std::uint8_t>(data, data + size)));
  QuietLink link;
  CatalogOptions options;
  options.advancedMode = advanced;
  options.showSystemTables = true;
  const CatalogScan scan = ReadCatalog(*reader, link, options);
  for (const ListedQuery& query : scan.catalog.queries) scan.catalog.QuerySql(query.id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Auto Detect over the bytes: the header, or the pages of both generations.
  std::unique_ptr<ByteSource> probe = std::make_unique<MemorySource>(std::vector<std::uint8_t>(data, data + size));
  DetectVersion(probe, FileSettingsDialog::kAutoDetect);
  const std::uint32_t key = size >= 66 ? u32le(ByteView(data, size), 62) : 0;
  for (const int generation : {3, 4}) {
    ReadCatalogOf(data, size, generation, false, key);
    ReadCatalogOf(data, size, generation, true, key);
  }
  return 0;
}
