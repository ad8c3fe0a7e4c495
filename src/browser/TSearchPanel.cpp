/*
 * Builds the search panel's widgets top to bottom in one vertical layout and turns their current
 * state into a Query on demand. The two buttons only forward clicks as SearchRequested and
 * StopRequested, and Enter in the text field presses "Suche jetzt". SetSearching switches the
 * buttons so that only one of them is enabled at a time.
 */
#include "browser/TSearchPanel.h"

#include "browser/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A radio group in a box; the first button is checked.
QButtonGroup* RadioGroup(QWidget* owner, const char* name, QGroupBox* box, std::initializer_list<const char*> texts) {
    // The group belongs to the owner QObject, and its buttons take IDs 0, 1 and so on in the order
    // of texts. CurrentQuery tests for ID 0, so the first text must name the default choice. At
    // least one text is expected, because button 0 is checked at the end.
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromUtf8(text));
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    return group;
}

}  // namespace

TSearchPanel::TSearchPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SearchPanel"));
    // The panel fills its background with the palette's Base colour instead of the parent's.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);
    layout->addWidget(new QLabel(QStringLiteral("Nach Gruppen,Personen suchen")));
    // Only the second title line is bold.
    auto* title2 = new QLabel(QStringLiteral("und Tests"));
    title2->setFont(bold);
    layout->addWidget(title2);
    layout->addWidget(new QLabel(QStringLiteral("Suche nach:")));
    SearchNameEdit = new QLineEdit;
    SearchNameEdit->setObjectName(QStringLiteral("SearchNameEdit"));
    layout->addWidget(SearchNameEdit);
    CaseSensitiveCheckBox = new QCheckBox(QString::fromUtf8("Groß u. Kleinschreibung beachten"));
    CaseSensitiveCheckBox->setObjectName(QStringLiteral("CaseSensitiveCheckBox"));
    layout->addWidget(CaseSensitiveCheckBox);
    auto* how = new QGroupBox;
    SerchStringOptionsRadioGroup =
        RadioGroup(this, "SerchStringOptionsRadioGroup", how, {"Mit dem Obigen beginnen", "Enthält das Obige"});
    layout->addWidget(how);
    layout->addWidget(new QLabel(QStringLiteral("Typ:")));
    SearchTypeComboBox = new QComboBox;
    SearchTypeComboBox->setObjectName(QStringLiteral("SearchTypeComboBox"));
    // The item order 0 to 3 gives Query::Kind: all, group, person, test.
    SearchTypeComboBox->addItems({QStringLiteral("alle"), QStringLiteral("Gruppe"), QStringLiteral("Person"),
                                  QStringLiteral("Test")});
    layout->addWidget(SearchTypeComboBox);
    auto* where = new QGroupBox(QStringLiteral("Suchbedingungen"));
    SearchOptionsRadioGroup = RadioGroup(this, "SearchOptionsRadioGroup", where, {"Gesamte Datenbank", "Nur Durchsuchen"});
    layout->addWidget(where);
    SearchNowButton = new QPushButton(QStringLiteral("Suche jetzt"));
    SearchNowButton->setObjectName(QStringLiteral("SearchNowButton"));
    StopSearchButton = new QPushButton(QStringLiteral("Suche stoppen"));
    StopSearchButton->setObjectName(QStringLiteral("StopSearchButton"));
    StopSearchButton->setEnabled(false);  // enabled while a search runs
    layout->addWidget(SearchNowButton);
    layout->addWidget(StopSearchButton);
    layout->addStretch();
    connect(SearchNowButton, &QPushButton::clicked, this, &TSearchPanel::SearchRequested);
    connect(StopSearchButton, &QPushButton::clicked, this, &TSearchPanel::StopRequested);
    // QAbstractButton::click does nothing on a disabled button, so Enter starts no second search
    // while one runs.
    connect(SearchNameEdit, &QLineEdit::returnPressed, SearchNowButton, &QPushButton::click);
}

TSearchPanel::Query TSearchPanel::CurrentQuery() const {
    Query q;
    q.Text = S(SearchNameEdit->text());
    q.Kind = SearchTypeComboBox->currentIndex();
    // ID 0 is the first radio button, "Mit dem Obigen beginnen"; any other choice means
    // "contains".
    q.StartsWith = SerchStringOptionsRadioGroup->checkedId() == 0;
    q.CaseSensitive = CaseSensitiveCheckBox->isChecked();
    // ID 0 is "Gesamte Datenbank".
    q.WholeDatabase = SearchOptionsRadioGroup->checkedId() == 0;
    return q;
}

// The two buttons are always set to opposite states.
void TSearchPanel::SetSearching(bool searching) {
    StopSearchButton->setEnabled(searching);
    SearchNowButton->setEnabled(!searching);
}
