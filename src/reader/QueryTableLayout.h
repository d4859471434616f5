#pragma once
// The engine's own layout of the saved queries' system table (MSysQueries) in the
// generation of a reader, for a definition that cannot be read or does not name
// its fields: where each field lies, and which field marks a row that holds no
// part of a query. The fields are counted in the order Attribute, Expression,
// Flag, LvExtra, Name1, Name2, ObjectId, Order.

#include <array>
#include <cstdint>

namespace reader {

class MdbParent;

struct QueryTableLayout {
  static constexpr std::size_t kFieldCount = 8;
  // The column of each field, -1 for a field this generation does not store.
  std::array<std::int32_t, kFieldCount> columns{};
  // The field whose value 255 marks a row to skip (Attribute or Flag).
  std::size_t skipMarkField = 0;
};

// The layout of the reader's generation: the newer one in the order of the
// engine's column list (the one UseBuiltInQueryColumns installs), with the
// Attribute as the skip mark; the older one by column number, without LvExtra,
// with the Flag as the skip mark.
QueryTableLayout BuiltInQueryLayout(const MdbParent& reader);

}  // namespace reader
