#pragma once
// Pieces of the writer's log lines.

#include <string>
#include <string_view>

namespace writer {

// A name in double quotes, as the writer's log lines show names.
inline std::u16string Quoted(std::u16string_view name) { return u"\"" + std::u16string(name) + u"\""; }

// The engine's description of a failure, ending in a full stop.
inline std::u16string Because(std::u16string_view description) {
  std::u16string text(description);
  if (text.empty()) text = u"the engine refused it";
  if (text.back() != u'.') text += u'.';
  return text;
}

}  // namespace writer
