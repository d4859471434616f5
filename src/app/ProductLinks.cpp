/*
 * Finds the addresses of the program's links, taking each from its setting or falling back to its
 * default, and opens them through a handler that can be replaced. A qrc: address is first copied
 * out of the program's resources into the user's cache folder, and the local file's URL is opened
 * or shown in its place. SetAddressHandler swaps the handler that OpenAddress calls.
 */
#include "app/ProductLinks.h"

#include "app/Icons.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

AddressHandler& Handler() {
  // A function-local static, created on the first call, whose default handler is
  // QDesktopServices::openUrl.
  static AddressHandler handler = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return handler;
}

// The resource copied into the cache folder, rewritten only when its bytes changed. An empty
// URL when it cannot be written.
QUrl CachedResource(const QString& resourcePath) {
  EnsureResources();
  QFile resource(resourcePath);
  if (!resource.open(QIODevice::ReadOnly)) return QUrl();
  const QByteArray bytes = resource.readAll();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // There is nowhere to copy to when the cache location is unknown or cannot be created.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return QUrl();
  const QString path = QDir(folder).filePath(QFileInfo(resourcePath).fileName());
  QFile existing(path);
  // The copy is rewritten only when the existing file cannot be read or its bytes differ.
  // QSaveFile replaces the file only on a successful commit, so a failed write leaves the old copy
  // in place.
  if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != bytes) {
    existing.close();
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) return QUrl();
  }
  return QUrl::fromLocalFile(path);
}

}  // namespace

QString LinkAddress(const LinkSetting& link) {
  // A value of only whitespace counts as unset and gives the default.
  const QString value = QSettings().value(QString::fromLatin1(link.key)).toString().trimmed();
  return value.isEmpty() ? QString::fromLatin1(link.defaultAddress) : value;
}

bool OpenAddress(const QString& address) {
  QUrl url(address);
  // For example, qrc:/help/a.html becomes the resource path :/help/a.html, and then the cached
  // file's URL.
  if (url.scheme() == QStringLiteral("qrc")) url = CachedResource(QLatin1Char(':') + url.path());
  if (!url.isValid() || url.isEmpty()) return false;
  // An empty handler opens nothing and gives false.
  return Handler() ? Handler()(url) : false;
}

QString AddressLocation(const QString& address) {
  const QUrl url(address);
  // A file: URL gives its local path, and any other non-qrc address is returned as given. A qrc
  // page whose copy fails also gives the address back.
  if (url.scheme() != QStringLiteral("qrc")) return url.isLocalFile() ? url.toLocalFile() : address;
  const QUrl local = CachedResource(QLatin1Char(':') + url.path());
  return local.isEmpty() ? address : local.toLocalFile();
}

QString ClosingPageAddress() {
  const QString page = LinkAddress(kProductPageLink);
  if (page.isEmpty() || page == LinkAddress(kHelpPageLink)) return QString();
  return page;
}

AddressHandler SetAddressHandler(AddressHandler handler) {
  // The handler is moved out of the static before the new one is stored, so a test can put the old
  // one back.
  AddressHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}
