#pragma once
// The field names of a table in the repaired database, decided once, before the
// table is created, from its columns' names: each cleaned of the characters a
// name cannot hold, cut to kMaxObjectNameLength characters, never empty, and
// unique under the engine's comparison of names (which ignores the case of every
// letter), so that the engine never refuses the table for its field names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace writer {

// The longest field name, in characters.
inline constexpr std::size_t kMaxObjectNameLength = 64;
// The most fields a table of the repaired database holds.
inline constexpr std::size_t kMaxFields = 255;

// The name without the characters the reader also removes from names (codes 1 to
// 31, ".", "!", "[", "]", "`").
std::u16string CleanedName(std::u16string_view name);

// The first `length` characters of name, without cutting a surrogate pair.
std::u16string CutName(std::u16string_view name, std::size_t length);

// A column whose field name is not its own name, and why.
struct FieldRename {
  std::size_t position = 0;
  std::u16string sourceName;
  std::u16string fieldName;
  std::u16string reason;
};

// One field name per source name, in order. A name that is empty once cleaned
// becomes "Column_" and its place counted from 1; a name taken by an earlier
// field gets "_1", "_2", ... (the name cut so that the whole stays within the
// limit). Every name that changed, other than by the cleaning alone, is added to
// renames when it is given.
std::vector<std::u16string> DecideFieldNames(const std::vector<std::u16string>& sourceNames,
                                             std::vector<FieldRename>* renames = nullptr);

}  // namespace writer
