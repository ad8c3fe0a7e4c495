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

// A notice made before the main window shows would lie beneath it: the window
// manager puts the window, taken on later, on top, and the trainer sees only
// the window. So the notice is handed to the window, which the manager keeps
// it in front of, and shown again. Not while the window is being shown (its
// show has not gone to the manager yet, which would take the notice on first
// and find no window to keep it in front of): at the first expose handled once
// the window is visible. A child of the box: it goes with the box, also when
// the box is closed first.
class NoticeAwaitingMainWindow : public QObject {
public:
    explicit NoticeAwaitingMainWindow(QMessageBox* box) : QObject(box), box_(box) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Expose) return false;
        QWidget* main = MainWindow();
        if (!main) return false;
        QCoreApplication::instance()->removeEventFilter(this);
        box_->setParent(main, box_->windowFlags());  // hides the box
        box_->show();
        box_->raise();  // the manager keeps it in front; without one, the X server
        return false;
    }

private:
    QMessageBox* box_;
};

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
        QWidget* main = MainWindow();
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                                    QMessageBox::Ok, main);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QObject::destroyed, [closed] { closed(); });
        if (!main) new NoticeAwaitingMainWindow(box);
        box->show();
    };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}
