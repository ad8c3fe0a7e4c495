#include "app/DesktopOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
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

// Qt's own opener starts "xdg-open" detached and never hears that it found no
// program: the opener runs as a child here, so its exit status is seen.
void OpenDocument(const QString& path, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        failed();
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failed();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) failed();
        process->deleteLater();
    });
    process->start(opener, {path});
}

}  // namespace DesktopOpener
