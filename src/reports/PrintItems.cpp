/*
 * Builds the chart chooser's items from the view's pages and ticks each one whose remembered flag
 * in the settings is set. A caption is tied to its flag by the first matching entry of a rule
 * table. Items are ticked one by one as they are appended, so SetChecked's limit keeps the
 * earliest flagged pages in page order. Store writes every ticked state back through the same
 * member pointers.
 */
#include "reports/PrintItems.h"

#include "platform/StringTable.h"

using platform::LoadStr;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Captions are compared in this order and the first match wins. The views'
// own captions stand beside the older ones ("Brust-Hüft Verhältnis",
// "ECW / ICW"), so every page with a chart can be remembered. "Fett %" and
// "Muskelmasse" must match whole, so that "Fettmasse" or the muscle balance
// pages do not take their state.
struct Rule {
    std::string Text;
    bool Whole;
    // A pointer to member, so one table serves both reading the flags (constructor) and writing
    // them (Store).
    bool Settings::*Flag;
};

// The order matters for substring rules: the combined caption of texts 7010 and 7009 contains text
// 7009 itself, so its rule stands before the one for 7009 alone.
std::vector<Rule> Rules() {
    return {{LoadStr(7007), false, &Settings::ReportWeight},
            {LoadStr(7008), false, &Settings::ReportHeight},
            {LoadStr(7004) + " %", true, &Settings::ReportFat},
            {LoadStr(7010) + " / " + LoadStr(7009), false, &Settings::ReportFMFFM},
            {LoadStr(7153), false, &Settings::ReportImpedance},
            {LoadStr(7109), false, &Settings::ReportFM},
            {LoadStr(7009), false, &Settings::ReportFFM},
            {LoadStr(7151), false, &Settings::ReportBodyWater},
            {LoadStr(7005), false, &Settings::ReportBMI},
            {LoadStr(7006), false, &Settings::ReportBMR},
            {LoadStr(7012), false, &Settings::ReportHydration},
            {LoadStr(7017), false, &Settings::ReportVisceral},
            {LoadStr(7016), false, &Settings::ReportWHR},
            {"Brust-Hüft Verhältnis", false, &Settings::ReportWHR},
            {LoadStr(7015), false, &Settings::ReportWHR},
            {LoadStr(7021), false, &Settings::ReportMetabolic},
            {LoadStr(7219), false, &Settings::ReportECWICW},
            {"ECW / ICW", false, &Settings::ReportECWICW},
            {LoadStr(7177), true, &Settings::ReportMuscleMass}};
}

}  // namespace

bool Settings::*ReportItemFlag(const std::string& caption) {
    for (const Rule& r : Rules())
        if (r.Whole ? caption == r.Text : Contains(caption, r.Text)) return r.Flag;
    return nullptr;
}

std::string PrintItemsCaption(bool limited, int maximum) {
    if (!limited) return LoadStr(7174);
    return LoadStr(7174) + " (" + std::to_string(maximum) + " " + LoadStr(7175) + ")";
}

bool IsSegmentalCaption(const std::string& caption) {
    return caption == LoadStr(7189) || caption == "Segmentale Analyse";
}

PrintItems::PrintItems(const std::vector<PrintPage>& pages, bool segmentalBoxes, int maximum,
                       const Settings& settings)
    : MaxChecked(maximum) {
    auto add = [&](PrintItem item) {
        // Read before the move below empties `item`.
        const bool wanted = item.Flag && settings.*item.Flag;
        Items.push_back(std::move(item));
        // Items.size() − 1 is the item just appended. With maximum 8 and ten flagged pages, the
        // first eight are ticked and the last two stay unticked.
        if (wanted) SetChecked(Items.size() - 1, true);  // the maximum applies already
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PrintPage& page = pages[i];
        if (!page.Offered) continue;
        if (!IsSegmentalCaption(page.Caption)) {
            // Tag keeps the page's index in the view, so skipped pages leave gaps in the tags.
            add({page.Caption, int(i), -1, ReportItemFlag(page.Caption)});
        } else if (segmentalBoxes) {
            // Both segmental items share the page's Tag and differ only in SegmentalItem; without
            // segmentalBoxes the page gets no item.
            add({page.Caption + ": " + LoadStr(7177), int(i), 3, &Settings::ReportSegmentalMuscle});
            add({page.Caption + ": " + LoadStr(7004) + " %", int(i), 0, &Settings::ReportSegmentalFat});
        }
    }
}

bool PrintItems::SetChecked(std::size_t index, bool checked) {
    if (index >= Items.size()) return false;
    // Unticking is always allowed, and re-ticking a ticked item does not count against the limit;
    // a maximum of 0 or less refuses every tick.
    if (checked && !Items[index].Checked && CountChecked() >= MaxChecked) return false;
    Items[index].Checked = checked;
    return true;
}

int PrintItems::CountChecked() const {
    int n = 0;
    for (const PrintItem& item : Items) n += item.Checked ? 1 : 0;
    return n;
}

void PrintItems::Store(Settings& settings) const {
    // Items without a flag are skipped; where two items share a flag, the later item's state is
    // the one kept.
    for (const PrintItem& item : Items)
        if (item.Flag) settings.*item.Flag = item.Checked;
}

std::vector<PrintItem> PrintItems::Chosen() const {
    std::vector<PrintItem> chosen;
    for (const PrintItem& item : Items)
        if (item.Checked) chosen.push_back(item);
    return chosen;
}
