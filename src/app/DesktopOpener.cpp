#include "app/DesktopOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace DesktopOpener {

namespace {

QUrl WebUrl(const QString& address) {
    // An address written without scheme ("www.example.org") means the web.
    QString text = address.trimmed();
    if (!text.contains("://")) text = "https://" + text;
    return QUrl(text, QUrl::StrictMode);
}

}  // namespace

bool IsWebAddress(const QString& address) {
    const QUrl url = WebUrl(address);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == "http" || url.scheme() == "https");
}

bool OpenWebAddress(const QString& address) {
    if (!IsWebAddress(address)) return false;
    return QDesktopServices::openUrl(WebUrl(address));
}

bool OpenLocalPath(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace DesktopOpener
