#pragma once
// Answers a modal window from the event loop that the window runs.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>

// Runs `answer` on the next modal window that opens (polled from the event loop
// that the modal window runs).
inline void WhenModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start();
}

// Answers the next file dialog with `choice`, as typed into it, and notes in
// `proposed` the file name the dialog offered first.
inline void WhenFileDialog(const std::filesystem::path& choice, QString& proposed) {
    WhenModal([choice, &proposed](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return static_cast<void>(proposed = "<not a file dialog>");
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(QString::fromStdString(choice.string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}
