#include "reader/DamageSink.h"

#include <string>

#include "base/NumberText.h"

namespace reader {

void DamageTally::ReportDamage(const DamageEvent& event) {
  Count& count = m_counts[{event.kind, event.column}];
  ++count.events;
  count.bytesRead += event.bytesRead;
  count.bytesPromised += event.bytesPromised;
}

std::int64_t DamageTally::Total(DamageKind kind) const {
  std::int64_t total = 0;
  for (const auto& [key, count] : m_counts) {
    if (key.first == kind) total += count.events;
  }
  return total;
}

void DamageTally::Clear() { m_counts.clear(); }

namespace {

std::u16string Quoted(const std::u16string& text) { return u"\"" + text + u"\""; }

std::u16string Counted(std::int64_t n, const char16_t* one, const char16_t* many) {
  return base::GroupedNumberText(n) + u" " + (n == 1 ? one : many);
}

std::u16string Bytes(const DamageTally::Count& count) {
  if (count.bytesPromised <= 0) return {};
  return u" (" + base::GroupedNumberText(count.bytesRead) + u" of " + base::GroupedNumberText(count.bytesPromised) +
         u" bytes)";
}

}  // namespace

std::vector<std::u16string> DamageLines(const DamageTally& tally, const std::u16string& table,
                                        const std::function<std::u16string(std::int32_t)>& columnName) {
  std::vector<std::u16string> lines;
  const std::u16string head = u"Table " + Quoted(table);
  const auto whole = [&](DamageKind kind, const char16_t* one, const char16_t* many, const char16_t* what) {
    const std::int64_t n = tally.Total(kind);
    if (n > 0) lines.push_back(head + u": " + Counted(n, one, many) + u" " + what);
  };
  whole(DamageKind::PageUnusable, u"data page", u"data pages", u"could not be used");
  whole(DamageKind::RowUnreadable, u"row", u"rows", u"could not be read");
  whole(DamageKind::DeletedRowUnreadable, u"deleted row", u"deleted rows", u"could not be read");
  for (const auto& [key, count] : tally.Totals()) {
    const auto [kind, column] = key;
    if (kind != DamageKind::ValueCut && kind != DamageKind::ValueLost) continue;
    const std::u16string what = kind == DamageKind::ValueCut ? u" cut short" : u" could not be read";
    lines.push_back(head + u", column " + Quoted(columnName(column)) + u": " +
                    Counted(count.events, u"value", u"values") + what + Bytes(count));
  }
  return lines;
}

}  // namespace reader
