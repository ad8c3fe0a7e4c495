/*
 * Builds the container panel: a caption, a bold heading and a filter box of four radio buttons
 * whose ids follow their order, so Alle is 0 and Tests 3, and each click hands that id to
 * FilterChosen.
 */
#include "browser/TContainerPanel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TContainerPanel::TContainerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ContainerPanel"));
    setAutoFillBackground(true);
    // With autofill on, the panel paints itself in the palette's Base colour instead of the window
    // colour.
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Verknüpfungen zur Datenbank")));
    auto* links = new QLabel(QString::fromUtf8("Verknüpfungen"));
    QFont bold = font();
    bold.setBold(true);
    links->setFont(bold);
    layout->addWidget(links);
    auto* filter = new QGroupBox(QString::fromUtf8("Verknüpfungsfilter"));
    auto* filterLayout = new QVBoxLayout(filter);
    ContainerNodesRadioGroup = new QButtonGroup(this);
    ContainerNodesRadioGroup->setObjectName(QStringLiteral("ContainerNodesRadioGroup"));
    int id = 0;
    for (const char* text : {"Alle", "Gruppen", "Personen", "Tests"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text));
        ContainerNodesRadioGroup->addButton(radio, id++);
        filterLayout->addWidget(radio);
    }
    // setChecked does not emit idClicked, so FilterChosen is not called while the panel is being
    // built.
    ContainerNodesRadioGroup->button(0)->setChecked(true);
    connect(ContainerNodesRadioGroup, &QButtonGroup::idClicked, this, &TContainerPanel::FilterChosen);
    layout->addWidget(filter);
    layout->addStretch();
}
