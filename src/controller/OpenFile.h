#pragma once

#include <memory>
#include <utility>

#include "catalog/Catalog.h"
#include "reader/MdbParent.h"

// The frame owns its reader. The reader's type is complete only where a reader is made, so the
// deleter is chosen there (AdoptReader) and travels with the pointer.
struct ReaderDeleter {
  void (*destroy)(MdbParent*) = nullptr;
  void operator()(MdbParent* reader) const {
    if (destroy) destroy(reader);
  }
};
using ReaderPtr = std::unique_ptr<MdbParent, ReaderDeleter>;

template <class Reader>
ReaderPtr AdoptReader(Reader* reader) {
  return ReaderPtr(reader, ReaderDeleter{[](MdbParent* p) { delete static_cast<Reader*>(p); }});
}

// The file the recovery works on: its reader (made by the settings dialog's OK), and what the
// last scan of it found, the page census and the catalog. A new reader drops the scan of the
// previous one; a scan replaces the census and the catalog as one.
class OpenFile {
 public:
  MdbParent* Reader() const { return m_reader.get(); }
  const TableDefPageList& Census() const { return m_scannedTableDefPages; }
  const Catalog& CurrentCatalog() const { return m_catalog; }

  // The previous reader, its census and its catalog go; reader comes.
  void Replace(ReaderPtr reader) {
    ForgetScan();
    m_reader = std::move(reader);
  }
  // What a scan found.
  void TakeScan(TableDefPageList census, Catalog catalog) {
    m_scannedTableDefPages = std::move(census);
    m_catalog = std::move(catalog);
  }
  void ForgetScan() {
    m_scannedTableDefPages.reset();
    m_catalog = Catalog();
  }
  // Everything goes.
  void Close() { Replace(nullptr); }

 private:
  ReaderPtr m_reader;
  TableDefPageList m_scannedTableDefPages;
  Catalog m_catalog;
};
