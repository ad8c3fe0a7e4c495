/*
 * Lets the user tick which charts to print. The dialog shows one check box per PrintItems entry
 * and passes every click to PrintItems::SetChecked, untoggling a box that was refused. OK is the
 * only path that sets Confirmed. Choose is a replaceable function that by default runs the dialog
 * modally. ChooseCharts loads the section's stored choice into the settings, builds the items from
 * them, asks through Choose, and stores and saves the choice only when confirmed.
 */
#include "reports/TPrintItemsForm.h"

#include "platform/StringTable.h"
#include "analysis/PageTabs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The answer is true only when exec accepted and OK set Confirmed, so closing the dialog any other
// way counts as cancelled.
bool ShowModal(PrintItems& items, bool limited) {
    TPrintItemsForm form(items, limited, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted && form.Confirmed;
}

}  // namespace

std::function<bool(PrintItems&, bool)> TPrintItemsForm::Choose = ShowModal;

TPrintItemsForm::TPrintItemsForm(PrintItems& items, bool limited, QWidget* owner)
    : QDialog(owner), items_(items) {
    setObjectName("TPrintItemsForm");
    setWindowTitle(Q(platform::LoadStr(9988)));
    // The caption depends on whether the maximum is to be named, and on the maximum itself.
    TopGroupBox = new QGroupBox(Q(PrintItemsCaption(limited, items.MaxChecked)));
    TopGroupBox->setObjectName("TopGroupBox");
    auto* boxes = new QVBoxLayout(TopGroupBox);
    for (std::size_t i = 0; i < items.Items.size(); ++i) {
        auto* box = new QCheckBox(Q(items.Items[i].Caption));
        box->setChecked(items.Items[i].Checked);
        // The index is captured per box. clicked fires only for user clicks, so the setChecked in
        // CheckBoxClick does not fire the handler again.
        connect(box, &QCheckBox::clicked, this, [this, i] { CheckBoxClick(i); });
        boxes->addWidget(box);
        Boxes.push_back(box);
    }
    OKButton = new QPushButton("OK");
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TPrintItemsForm::OKButtonClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TopGroupBox);
    layout->addLayout(buttons);
    setMinimumWidth(260);
}

// A tick beyond the maximum is taken back at once.
void TPrintItemsForm::CheckBoxClick(std::size_t index) {
    // With a maximum of 12 and 12 ticked, a thirteenth tick is refused by SetChecked and the box
    // is cleared again.
    if (!items_.SetChecked(index, Boxes[index]->isChecked())) Boxes[index]->setChecked(false);
}

void TPrintItemsForm::OKButtonClick() {
    Confirmed = true;
    accept();
}

std::vector<PrintPage> OfferedPages(const PageTabs& tabs, const std::function<bool(int)>& hasChart) {
    std::vector<PrintPage> pages;
    // Every tab is listed in tab order; hidden tabs and tabs without a chart are kept with the
    // flag false.
    for (int i = 0; i < tabs.count(); ++i)
        pages.push_back({tabs.tabText(i).toStdString(), tabs.isTabVisible(i) && hasChart(i)});
    return pages;
}

std::optional<std::vector<PrintItem>> ChooseCharts(const std::string& section, const std::vector<PrintPage>& pages,
                                                   bool segmentalBoxes, bool limited, int maximum) {
    Settings& settings = Settings::GetInstance();
    // The section is loaded before PrintItems reads the settings. On cancel nothing is stored or
    // saved.
    settings.LoadReportItems(section);
    PrintItems items(pages, segmentalBoxes, maximum, settings);
    if (!TPrintItemsForm::Choose(items, limited)) return std::nullopt;
    items.Store(settings);
    settings.SaveReportItems(section);
    return items.Chosen();
}
