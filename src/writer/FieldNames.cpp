/*
 * Decides each field name in one pass over the columns: CleanedName strips characters, CutName
 * shortens without splitting a surrogate pair, and a set of DaoNameKey values holds every name
 * given so far, so a later column always yields to an earlier one.
 */
#include "writer/FieldNames.h"

#include <unordered_set>

#include "base/NumberText.h"
#include "base/Utf.h"
#include "platform/dao/Dao.h"
#include "reader/MdbParent.h"
#include "writer/WriterText.h"

namespace writer {

std::u16string CleanedName(std::u16string_view name) { return reader::MdbParent::CleanName(name); }

std::u16string CutName(std::u16string_view name, std::size_t length) {
  if (name.size() <= length) return std::u16string(name);
  // A high surrogate left last would stand alone.
  if (length > 0 && base::IsHighSurrogate(name[length - 1])) --length;
  return std::u16string(name.substr(0, length));
}

std::vector<std::u16string> DecideFieldNames(const std::vector<std::u16string>& sourceNames,
                                             std::vector<FieldRename>* renames) {
  std::vector<std::u16string> names;
  names.reserve(sourceNames.size());
  std::unordered_set<std::u16string> taken;
  for (std::size_t i = 0; i < sourceNames.size(); ++i) {
    const std::u16string cleaned = CleanedName(sourceNames[i]);
    std::u16string reason;
    std::u16string base;
    if (cleaned.empty()) {
      base = u"Column_" + base::NumberText(i + 1);
      reason = u"its name is empty";
    } else if (cleaned.size() > kMaxObjectNameLength) {
      base = CutName(cleaned, kMaxObjectNameLength);
      reason = u"its name is longer than " + base::NumberText(kMaxObjectNameLength) + u" characters";
    } else {
      base = cleaned;
    }
    std::u16string name = base;
    // The reason is added once, before the loop; with "Name" and "Name_1" taken, a third "Name"
    // tries "Name_1" and then settles on "Name_2".
    if (taken.count(DaoNameKey(name)) != 0)
      reason += (reason.empty() ? u"" : u"; ") + std::u16string(u"another field has that name");
    for (std::size_t n = 1; taken.count(DaoNameKey(name)) != 0; ++n) {
      const std::u16string suffix = u"_" + base::NumberText(n);
      // The base is cut again for each suffix: a 64-character base with "_1" keeps its first 62
      // characters, so the whole stays at 64.
      name = CutName(base, kMaxObjectNameLength - suffix.size()) + suffix;
    }
    taken.insert(DaoNameKey(name));
    // A name changed by cleaning alone leaves reason empty and is not reported.
    if (renames != nullptr && !reason.empty()) renames->push_back({i, sourceNames[i], name, reason});
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace writer
