// Feeds arbitrary bytes to both readers as a database file: the page census, the
// definition of every table the census finds (with its indexes and the lookups by
// name) and a walk over each table's data pages.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "reader/Bytes.h"
#include "reader/Mdb3_Info.h"
#include "reader/Mdb_Info.h"
#include "reader/Text.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kestrune-fuzz-" + std::to_string(::getpid()) + ".mdb";
  }();
  return path;
}

void Exercise(MdbParent& reader, ByteView input) {
  reader.m_databaseKey = u32le(input, 62);
  if (!reader.OpenSourceFile(Utf8ToUtf16(InputPath()))) return;
  TableDefPageList tables = reader.ScanPages();
  if (!tables) return;
  reader.m_collectIndexes = 1;
  for (std::int32_t table : *tables) {
    if (reader.LoadTableDef(table)) reader.ColumnName(0);
    reader.NameColumnIndex(table);
    reader.m_indexInfos.clear();
    reader.TableRowCount(table);
    for (std::int64_t ordinal = 1; reader.SelectDataPage(table, ordinal); ++ordinal) {
    }
  }
  reader.UseBuiltInCatalogColumns();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const ByteView input(data, size);
  {
    Mdb3_Info older;
    Exercise(older, input);
  }
  {
    Mdb_Info newer;
    Exercise(newer, input);
  }
  std::remove(InputPath().c_str());
  return 0;
}
