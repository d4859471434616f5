#pragma once
// The reader's modes lent to one walk: the damage sink its reports go to and,
// where the walk has its own choice, whether it takes the rows marked deleted.
// Whoever lists or saves a table holds a loan for as long as it reads the
// table; on every way out of that scope (a return, a throw from the engine or
// the window) the reader gets back the sink and the choice it had, so that it
// never reports to a tally that is gone.

#include <optional>

#include "reader/DamageSink.h"
#include "reader/MdbParent.h"

namespace reader {

class ModeLoan {
 public:
  // Lends the sink alone.
  ModeLoan(MdbParent& reader, DamageSink& sink) : m_reader(reader), m_sink(reader.Damage()) {
    reader.SetDamageSink(&sink);
  }
  // Lends the sink and the choice of deleted rows.
  ModeLoan(MdbParent& reader, DamageSink& sink, bool deletedRowsWanted) : ModeLoan(reader, sink) {
    m_deletedRowsWanted = reader.DeletedRowsWanted();
    reader.SetDeletedRowsWanted(deletedRowsWanted);
  }
  ~ModeLoan() {
    m_reader.SetDamageSink(&m_sink);
    if (m_deletedRowsWanted) m_reader.SetDeletedRowsWanted(*m_deletedRowsWanted);
  }
  ModeLoan(const ModeLoan&) = delete;
  ModeLoan& operator=(const ModeLoan&) = delete;

 private:
  MdbParent& m_reader;
  DamageSink& m_sink;                       // the sink the reader had
  std::optional<bool> m_deletedRowsWanted;  // the choice it had, when the loan set one
};

}  // namespace reader
