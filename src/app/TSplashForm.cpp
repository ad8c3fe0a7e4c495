/*
 * Builds a frameless, white splash window of fixed size, centred on the primary screen, with the
 * brand's logo, two title lines in the brand's colour, an operation line and the version.
 * StartCloseTimer starts a one-second timer, and Timer1Timer counts its ticks in Tag. A mouse
 * release on the logo is caught by the event filter. Both paths end in Release, which stops the
 * timer and closes the form, and the form then deletes itself.
 */
#include "app/TSplashForm.h"

#include "app/AppInfo.h"
#include "model/Settings.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* BigLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font("Liberation Sans");  // Arial's metrics
    // The 27-pixel font fits inside the label's fixed height of 32.
    font.setPixelSize(27);
    label->setFont(font);
    label->setFixedHeight(32);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void SetColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

// Not kept above every window: the questions asked while the database opens
// must never be hidden behind it.
TSplashForm::TSplashForm(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    // The form deletes itself once it has closed, so any pointer kept to it dangles after Release.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(443, 194);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* back = new QFrame(this);  // BackPanel
    back->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The frame gets the window's rectangle once; this holds only because the window's size is
    // fixed.
    back->setGeometry(rect());
    auto* layout = new QVBoxLayout(back);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(0);
    layout->addSpacing(27);  // Panel1

    SplashImage = new QLabel(back);
    SplashImage->setFixedHeight(48);
    SplashImage->setAlignment(Qt::AlignCenter);
    SplashImage->setCursor(Qt::PointingHandCursor);
    SplashImage->installEventFilter(this);
    const std::string logo = Settings::GetBrandResourceName("IDI_LOGO");
    // The logo's resource name depends on the brand; the SVG is rendered at 200 by 48 to match the
    // label's fixed height of 48.
    SplashImage->setPixmap(QIcon(QString(":/icons/%1.svg").arg(QString::fromStdString(logo))).pixmap(200, 48));
    layout->addWidget(SplashImage);

    Label2 = BigLabel(QString::fromUtf8("Körperzusammensetzungsanalyse"), back);
    Label3 = BigLabel("Software Suite", back);
    // Both title lines take the same colour: orange for the alternative brand, blue otherwise.
    const QColor colour = Settings::IsAlternativeBrand() ? QColor(211, 116, 36) : QColor(0, 154, 205);
    SetColour(Label2, colour);
    SetColour(Label3, colour);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 2);
    OperationLabel = new QLabel("Initialisierung...", back);
    Label1 = new QLabel("Version:", back);
    VersionLabel = new QLabel(QString::fromStdString(AppInfo::Version()), back);
    VersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(OperationLabel);
    bottom->addStretch();
    bottom->addWidget(Label1);
    bottom->addWidget(VersionLabel);
    layout->addLayout(bottom);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);

    // Without a primary screen the window keeps its default position; the offset uses the window's
    // own centre, so the window's centre lands on the screen's centre.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashForm::StartCloseTimer() { Timer1->start(); }

void TSplashForm::Timer1Timer() {
    // Tag counts up from 0: ticks 1 to 4 pass, and on tick 5 Tag is 5, greater than 4, so the form
    // is released.
    if (++Tag > 4) Release();
}

void TSplashForm::SplashImageClick() { Release(); }

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
    // Only the release of a mouse button on the logo counts as a click, and it is consumed here.
    if (watched == SplashImage && event->type() == QEvent::MouseButtonRelease) {
        SplashImageClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TSplashForm::Release() {
    Timer1->stop();
    close();  // deletes the form once its pending events are handled
}
