#include "analysis/TComparisonForm.h"

#include "analysis/CComparisonCtrl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

TComparisonForm::TComparisonForm(QWidget* owner, CComparisonCtrl* ctrl) : QWidget(owner), Ctrl(ctrl) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HeaderPanel = new QFrame;
    HeaderPanel->setObjectName("HeaderPanel");
    HeaderPanel->setAutoFillBackground(true);
    auto* header = new QHBoxLayout(HeaderPanel);
    FromLabel = new QLabel(QString::fromStdString(Ctrl->SourceName));
    FromLabel->setObjectName("FromLabel");
    QFont bold = FromLabel->font();
    bold.setBold(true);
    FromLabel->setFont(bold);
    header->addWidget(FromLabel);
    header->addStretch();
    layout->addWidget(HeaderPanel);
    GCPageControl = new QTabBar;
    GCPageControl->setObjectName("GCPageControl");
    for (const char* caption : {"Größe", "Gewicht", "Impedanz", "Fett %", "Fettmasse", "FFM", "Körperwasser", "BMI",
                                "BMR", "Wassereinlagerung", "Viszeral", "Metabolisches Alter", "WHR", "ECW / ICW",
                                "Muskelmasse", "Segmentale Auswertung"})
        GCPageControl->addTab(QString::fromUtf8(caption));
    connect(GCPageControl, &QTabBar::currentChanged, this, [this] { GCPageControlChange(); });
    layout->addWidget(GCPageControl);
    layout->addStretch(1);
}
