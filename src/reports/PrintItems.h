#pragma once
// The choice of printed charts of the single-test, history and comparison
// reports: one item per offered page of the analysis view, tied to one of the
// report-item flags of the settings, pre-set from them and written back into
// them, with at most MaxChecked items ticked.
#include "model/Settings.h"

#include <string>
#include <vector>

struct PrintPage {
    std::string Caption;  // the tab's caption, as the view shows it
    bool Offered = true;  // a visible tab with a chart
};

struct PrintItem {
    std::string Caption;
    int Tag = 0;              // the page's index in the view
    int SegmentalItem = -1;   // the segmental quantity of the single-test chart, or -1
    bool Settings::*Flag = nullptr;  // the remembered state; null: never stored
    bool Checked = false;
};

class PrintItems {
public:
    // `segmentalBoxes`: the single-test report offers its segmental page as
    // two items, its muscle mass and its fat percent; the other reports do
    // not offer their segmental page.
    PrintItems(const std::vector<PrintPage>& pages, bool segmentalBoxes, int maximum, const Settings& settings);

    // Ticks or unticks an item; ticking beyond MaxChecked is refused (false).
    bool SetChecked(std::size_t index, bool checked);
    int CountChecked() const;
    // Writes every item's state into its flag.
    void Store(Settings& settings) const;
    // The ticked items, in order.
    std::vector<PrintItem> Chosen() const;

    std::vector<PrintItem> Items;
    int MaxChecked;
};

// The flag a caption is remembered by, or null.
bool Settings::*ReportItemFlag(const std::string& caption);
// The chooser's group caption: "Graphiken", or "Graphiken (8 Maximum)".
std::string PrintItemsCaption(bool limited, int maximum);
// The segmental page's captions (history and comparison, single-test view).
bool IsSegmentalCaption(const std::string& caption);
