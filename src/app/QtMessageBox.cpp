#include "app/QtMessageBox.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QThread>

using platform::MbButtons;
using platform::MbIcon;
using platform::MbResult;

namespace {

// The main window, so that a box without a loop of its own stays in front of
// it instead of behind; none before it is built.
QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}

QMessageBox::Icon ToQt(MbIcon icon) {
    switch (icon) {
    case MbIcon::Information: return QMessageBox::Information;
    case MbIcon::Warning: return QMessageBox::Warning;
    case MbIcon::Error: return QMessageBox::Critical;
    case MbIcon::Question: return QMessageBox::Question;
    case MbIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MbResult QtMessageBox::ShowOnGuiThread(const std::string& text, const std::string& caption,
                                       MbButtons buttons, MbIcon icon) {
    QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text));
    // Names in the texts are shown as typed, never read as markup ("<b>Anna").
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case MbButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MbButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    // Questions default to No, so that a hasty Enter changes nothing.
    case MbButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    case MbButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MbResult::Yes;
    case QMessageBox::No: return MbResult::No;
    case QMessageBox::Ok: return MbResult::Ok;
    default: return MbResult::Cancel;
    }
}

MbResult QtMessageBox::Show(const std::string& text, const std::string& caption, MbButtons buttons,
                            MbIcon icon) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return ShowOnGuiThread(text, caption, buttons, icon);
    MbResult result = MbResult::Cancel;
    QMetaObject::invokeMethod(
        app, [&] { result = ShowOnGuiThread(text, caption, buttons, icon); },
        Qt::BlockingQueuedConnection);
    return result;
}

void QtMessageBox::Notify(const std::string& text, const std::string& caption, std::function<void()> closed) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return closed();
    const auto show = [text, caption, closed] {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                                    QMessageBox::Ok, MainWindow());
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QObject::destroyed, [closed] { closed(); });
        box->show();
    };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}
