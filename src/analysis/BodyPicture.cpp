/*
 * Paints a simplified body silhouette scaled to the widget, with five bold value labels and the
 * two side marks around it. Figure computes the silhouette's box from the current size. Both
 * paintEvent and PlaceLabels measure every coordinate from that box in units of a tenth of its
 * width, so drawing and labels stay aligned at any size. Labels are repositioned on each resize,
 * while SetLabels only changes their text.
 */
#include "analysis/BodyPicture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// Value labels are bold and one point larger than the default font; the caller's horizontal
// alignment is combined with vertical centring.
QLabel* ValueLabel(QWidget* parent, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 1);
    label->setFont(f);
    return label;
}

QLabel* SideMark(QWidget* parent, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 8);
    label->setFont(f);
    label->setStyleSheet("color: grey");
    return label;
}

}  // namespace

// The white window colour only shows because auto-fill is on.
BodyPicture::BodyPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("picturePanel");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    rightLegText = ValueLabel(this, Qt::AlignLeft);
    rightArmText = ValueLabel(this, Qt::AlignLeft);
    leftLegText = ValueLabel(this, Qt::AlignRight);
    leftArmText = ValueLabel(this, Qt::AlignRight);
    trunkText = ValueLabel(this, Qt::AlignHCenter);
    Label12 = SideMark(this, "R");
    Label13 = SideMark(this, "L");
}

void BodyPicture::SetLabels(const SegmentLabels& labels) {
    rightLegText->setText(QString::fromStdString(labels.RightLeg));
    leftLegText->setText(QString::fromStdString(labels.LeftLeg));
    rightArmText->setText(QString::fromStdString(labels.RightArm));
    leftArmText->setText(QString::fromStdString(labels.LeftArm));
    trunkText->setText(QString::fromStdString(labels.Trunk));
}

QRectF BodyPicture::Figure() const {
    // The box is 92% of the height and half as wide as tall, so a 400×300 widget gives a 138×276
    // box at (131, 12), and u = 13.8.
    const double h = height() * 0.92;
    const double w = h * 0.5;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void BodyPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF f = Figure();
    const double u = f.width() / 10;  // one tenth of the figure's width
    const double cx = f.center().x();
    const QColor body(205, 215, 230);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // The box is 20u tall: the head spans 0 to 2.2u, the trunk 2.6u to 10.2u, the arms reach 10.2u
    // and the legs end 0.9u above the bottom.
    p.drawEllipse(QPointF(cx, f.top() + 1.1 * u), 0.9 * u, 1.1 * u);        // head
    p.drawRoundedRect(QRectF(cx - 2 * u, f.top() + 2.6 * u, 4 * u, 7.6 * u), u, u);  // trunk
    QPen limb(body, 1.5 * u, Qt::SolidLine, Qt::RoundCap);
    p.setPen(limb);
    const double shoulder = f.top() + 3.3 * u, hand = f.top() + 10.2 * u;
    p.drawLine(QPointF(cx - 2.5 * u, shoulder), QPointF(cx - 3.6 * u, hand));
    p.drawLine(QPointF(cx + 2.5 * u, shoulder), QPointF(cx + 3.6 * u, hand));
    limb.setWidthF(1.8 * u);
    p.setPen(limb);
    const double hip = f.top() + 10.4 * u, foot = f.bottom() - 0.9 * u;
    p.drawLine(QPointF(cx - 1.1 * u, hip), QPointF(cx - 1.4 * u, foot));
    p.drawLine(QPointF(cx + 1.1 * u, hip), QPointF(cx + 1.4 * u, foot));
}

void BodyPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceLabels();
}

// Arms at the height of the elbows, legs at the knees; each value sits beside
// its limb on the limb's side.
void BodyPicture::PlaceLabels() {
    const QRectF f = Figure();
    const double u = f.width() / 10;
    const int w = 170, h = 24;
    // Each label is 170×24 and centred vertically on y; the left-side labels subtract the width so
    // that their right edge ends at the given x.
    auto place = [&](QLabel* label, double x, double y) { label->setGeometry(int(x), int(y - h / 2), w, h); };
    place(rightArmText, f.center().x() + 4.6 * u, f.top() + 7 * u);
    place(rightLegText, f.center().x() + 2.8 * u, f.top() + 15 * u);
    place(leftArmText, f.center().x() - 4.6 * u - w, f.top() + 7 * u);
    place(leftLegText, f.center().x() - 2.8 * u - w, f.top() + 15 * u);
    place(trunkText, f.center().x() - w / 2.0, f.top() + 6.4 * u);
    // The side marks are sized to their text first, so that the left mark can be placed by its own
    // width.
    Label12->adjustSize();
    Label13->adjustSize();
    Label12->move(int(f.right() + 2 * u), int(f.top()));
    Label13->move(int(f.left() - 2 * u - Label13->width()), int(f.top()));
}
