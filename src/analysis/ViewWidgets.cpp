/*
 * Builds the small widgets that the analysis views share: the header frame, bold captions, the
 * header-over-pages layout and radio button groups.
 */
#include "analysis/ViewWidgets.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QVBoxLayout* StackHeaderAndPages(QWidget* form, QWidget* header, QWidget* pages) {
    // The layout is installed on the form itself and returned, so the caller can add further rows
    // below the pages.
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(header);
    layout->addWidget(pages);
    return layout;
}

QFrame* MakeHeaderPanel() {
    auto* panel = new QFrame;
    panel->setObjectName("HeaderPanel");
    // Without this, a frame does not paint its own palette background.
    panel->setAutoFillBackground(true);
    return panel;
}

QLabel* HeaderCaption(const char* text) {
    // The captions are UTF-8, so umlauts such as in "Zusätzliche Info:" show correctly.
    auto* label = new QLabel(QString::fromUtf8(text));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QGroupBox* RadioGroup(const char* caption, const char* objectName, std::initializer_list<const char*> texts,
                      QButtonGroup* buttons) {
    auto* box = new QGroupBox(QString::fromUtf8(caption));
    box->setObjectName(objectName);
    auto* items = new QVBoxLayout(box);
    int id = 0;
    for (const char* text : texts) {
        auto* button = new QRadioButton(QString::fromUtf8(text));
        // Buttons get ids 0, 1, 2 … in the given order; the button group keeps the ids, while the
        // box, through its layout, owns the buttons.
        buttons->addButton(button, id++);
        items->addWidget(button);
    }
    if (QAbstractButton* first = buttons->button(0)) first->setChecked(true);
    return box;
}
