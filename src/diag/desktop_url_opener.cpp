// The real browser launcher: hands a web address to the desktop.
#include "diag/desktop_url_opener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

namespace qtx {

bool DesktopUrlOpener::Open(const std::string& address) {
  // fromEncoded keeps the query's percent-escapes instead of encoding them a second time.
  return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

}  // namespace qtx
