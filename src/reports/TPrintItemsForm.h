#pragma once
// The chooser of printed charts: one check box per item of a PrintItems, at
// most its maximum ticked, shown modally before a report is filled.
#include "reports/PrintItems.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class PageTabs;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TPrintItemsForm : public QDialog {
    Q_OBJECT
public:
    // `limited` only names the maximum in the group caption.
    TPrintItemsForm(PrintItems& items, bool limited, QWidget* owner = nullptr);

    void CheckBoxClick(std::size_t index);
    void OKButtonClick();

    // Shows the chooser modally; true when it ended through OK. Tests put
    // their own answer here.
    static std::function<bool(PrintItems&, bool limited)> Choose;

    QGroupBox* TopGroupBox;
    QPushButton* OKButton;
    std::vector<QCheckBox*> Boxes;
    bool Confirmed = false;

private:
    PrintItems& items_;
};

// The offered pages of an analysis view's tabs: visible ones, and only those
// with a chart (`hasChart` by tab index).
std::vector<PrintPage> OfferedPages(const PageTabs& tabs, const std::function<bool(int)>& hasChart);
// Loads the section's choice, asks the user and, on OK, remembers it in the
// settings and "settings.ini"; the ticked items, or nothing when cancelled.
std::optional<std::vector<PrintItem>> ChooseCharts(const std::string& section, const std::vector<PrintPage>& pages,
                                                   bool segmentalBoxes, bool limited, int maximum);
