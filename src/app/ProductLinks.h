#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The addresses the program opens: the help page (the Help command), the product page (on
// closing, only when one is set) and, in the About dialog, the maker's web site and the support
// and sales mail addresses. Each is a setting under "Links/" with a default of our own: the help
// page is the one that comes with the program, no product page is set (so nothing opens on
// closing), the others lie under the reserved .example domain. The program itself fetches none
// of them; the desktop opens them.
struct LinkSetting {
  const char* key;
  const char* defaultAddress;
};
inline constexpr LinkSetting kHelpPageLink{"Links/HelpPage", "qrc:/help/kestrune-help.html"};
inline constexpr LinkSetting kProductPageLink{"Links/ProductPage", ""};
inline constexpr LinkSetting kWebSiteLink{"Links/WebSite", "https://www.kestrune.example/"};
inline constexpr LinkSetting kSupportMailLink{"Links/SupportMail", "support@kestrune.example"};
inline constexpr LinkSetting kSalesMailLink{"Links/SalesMail", "sales@kestrune.example"};

// The setting's value, or its default when it is not set or empty.
QString LinkAddress(const LinkSetting& link);

// Opens an address with the desktop's handler; false when nothing could open it (no browser,
// for instance), which callers may ignore. A page among the program's resources (qrc:) is
// first written to the user's cache folder, where a browser can read it.
bool OpenAddress(const QString& address);

// Where an address leads, as a user can look it up: a page among the program's resources is
// named by the file it is written to (written now), any other address as it stands.
QString AddressLocation(const QString& address);

// The product page to open on closing: the setting's address when one is set and it is not the
// help page; empty otherwise.
QString ClosingPageAddress();

// The handler addresses go to; by default the desktop's (QDesktopServices). Tests put their own
// in place so that no browser starts. Gives the previous handler.
using AddressHandler = std::function<bool(const QUrl&)>;
AddressHandler SetAddressHandler(AddressHandler handler);
