#pragma once

#include <string_view>

namespace ui {

// The product name alone (ribbon category and panel, application button, first caption text)
// and the product title (window title, status-bar pane, message-box captions).
inline constexpr std::u16string_view kProductName = u"Kestrune";
inline constexpr std::u16string_view kProductTitle = u"Kestrune v20.0";

}  // namespace ui
