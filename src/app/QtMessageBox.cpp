#include "app/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

using platform::MbButtons;
using platform::MbIcon;
using platform::MbResult;

namespace {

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
