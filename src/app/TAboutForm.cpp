#include "app/TAboutForm.h"

#include "app/AppInfo.h"
#include "app/DesktopOpener.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

const char* const TAboutForm::kMakerAddress = "www.kyrlabs.example";

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8("Über"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Every child below uses fixed coordinates inside this 371 by 247 area, so changing the size
    // means moving every geometry with it.
    setFixedSize(371, 247);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    QFont tahoma("DejaVu Sans");
    tahoma.setPointSize(8);
    setFont(tahoma);

    auto* banner = new QLabel(this);  // Image2
    banner->setGeometry(0, 0, 371, 105);
    banner->setScaledContents(true);
    // The SVG is rendered at exactly the label's size, and scaled contents keep it filling the
    // label.
    banner->setPixmap(QIcon(":/icons/about_banner.svg").pixmap(371, 105));

    Label2 = new QLabel(QString::fromUtf8("Kyr Labs Körperanalyse Software"), this);
    QFont verdana("DejaVu Sans");
    verdana.setPixelSize(20);
    verdana.setBold(true);
    Label2->setFont(verdana);
    Label2->setWordWrap(true);
    QPalette blue = Label2->palette();
    blue.setColor(QPalette::WindowText, QColor(10, 153, 203));
    Label2->setPalette(blue);
    Label2->setGeometry(16, 14, 340, 56);

    Label4 = new QLabel(QString::fromUtf8("© KYR Labs. Alle Rechte vorbehalten."), this);
    Label4->setGeometry(16, 116, 340, 16);

    LinkLabel = new QLabel(kMakerAddress, this);
    QFont underlined = LinkLabel->font();
    underlined.setUnderline(true);
    LinkLabel->setFont(underlined);
    LinkLabel->setCursor(Qt::PointingHandCursor);
    LinkLabel->setGeometry(16, 136, 340, 16);
    // A QLabel emits no click signal, so the dialog watches this label itself.
    LinkLabel->installEventFilter(this);

    auto* label1 = new QLabel("Version:", this);
    label1->setGeometry(16, 164, 60, 16);
    VersionLabel = new QLabel(QString::fromStdString(AppInfo::Version()), this);
    VersionLabel->setGeometry(80, 164, 260, 16);
    auto* label3 = new QLabel("Erstellt:", this);
    label3->setGeometry(16, 184, 60, 16);
    BuildLabel = new QLabel(QString::fromStdString(AppInfo::BuildDate("01012006")), this);
    BuildLabel->setGeometry(80, 184, 260, 16);

    auto* image1 = new QLabel(this);
    image1->setGeometry(16, 216, 128, 21);
    image1->setPixmap(QIcon(":/icons/about_logo.svg").pixmap(128, 21));

    CloseButton = new QPushButton(QString::fromUtf8("Schließen"), this);
    CloseButton->setGeometry(280, 212, 75, 25);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &TAboutForm::CloseButtonClick);
}

void TAboutForm::CloseButtonClick() { accept(); }

// A failure of the desktop's opener is not reported, as before.
void TAboutForm::LinkLabelClick() { DesktopOpener::OpenWebAddress(LinkLabel->text()); }

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    // Release rather than press, as with a button; returning true keeps the label from handling
    // the event any further.
    if (watched == LinkLabel && event->type() == QEvent::MouseButtonRelease) {
        LinkLabelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
