// The real browser launcher: hands a web address to the desktop.
#include "diag/desktop_url_opener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include "base/log_categories.h"

namespace qtx {

bool DesktopUrlOpener::Open(const std::string& address) {
  // fromEncoded keeps the query's percent-escapes instead of encoding them a second time.
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address));
  qCDebug(lcLinks).noquote() << "opening" << QString::fromStdString(address);
  const bool opened = QDesktopServices::openUrl(url);
  if (!opened) {
    qCDebug(lcLinks).noquote() << "the desktop has no program that opens"
                               << QString::fromStdString(address);
  }
  return opened;
}

}  // namespace qtx
