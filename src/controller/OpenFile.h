#pragma once

#include <memory>
#include <utility>

#include "catalog/Catalog.h"
#include "reader/MdbParent.h"

namespace controller {

// The frame owns its reader. The reader's type is complete only where a reader is made, so the
// deleter is chosen there (AdoptReader) and travels with the pointer.
struct ReaderDeleter {
  void (*destroy)(reader::MdbParent*) = nullptr;
  void operator()(reader::MdbParent* reader) const {
    if (destroy) destroy(reader);
  }
};
using ReaderPtr = std::unique_ptr<reader::MdbParent, ReaderDeleter>;

template <class Reader>
ReaderPtr AdoptReader(Reader* reader) {
  return ReaderPtr(reader, ReaderDeleter{[](reader::MdbParent* p) { delete static_cast<Reader*>(p); }});
}

// The file the recovery works on: its reader (made by the settings dialog's OK), and what the
// last scan of it found, the page census and the catalog. A new reader drops the scan of the
// previous one; a scan replaces the census and the catalog as one.
class OpenFile {
 public:
  reader::MdbParent* Reader() const { return m_reader.get(); }
  const reader::TableDefPageList& Census() const { return m_scannedTableDefPages; }
  const catalog::Catalog& CurrentCatalog() const { return m_catalog; }

  // The previous reader, its census and its catalog go; reader comes.
  void Replace(ReaderPtr reader) {
    ForgetScan();
    m_reader = std::move(reader);
  }
  // What a scan found.
  void TakeScan(reader::TableDefPageList census, catalog::Catalog catalog) {
    m_scannedTableDefPages = std::move(census);
    m_catalog = std::move(catalog);
  }
  void ForgetScan() {
    m_scannedTableDefPages.reset();
    m_catalog = catalog::Catalog();
  }
  // Everything goes.
  void Close() { Replace(nullptr); }

 private:
  ReaderPtr m_reader;
  reader::TableDefPageList m_scannedTableDefPages;
  catalog::Catalog m_catalog;
};

}  // namespace controller
