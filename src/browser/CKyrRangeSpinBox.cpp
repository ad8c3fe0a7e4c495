/*
 * Widens the spin box's own range to 0 (or low, if lower) up to 99999 so that any typed number
 * stays. The allowed range lives in Low_ and High_ and bounds only the arrows, the shown value and
 * InRange.
 */
#include "browser/CKyrRangeSpinBox.h"

#include "platform/StringTable.h"

#include <algorithm>

namespace {

// Any number of up to five digits can be typed.
constexpr int kTypedMax = 99999;

}  // namespace

CKyrRangeSpinBox::CKyrRangeSpinBox(int low, int high, int value, QWidget* parent)
    : QSpinBox(parent), Low_(low), High_(high) {
    // The lower bound is at most 0: with low 50, a 5 typed on the way to 55 is kept.
    setRange(std::min(0, low), kTypedMax);
    ShowValue(value);
}

void CKyrRangeSpinBox::ShowValue(int value) { setValue(std::clamp(value, Low_, High_)); }

std::string CKyrRangeSpinBox::RangeMessage(const std::string& field) const {
    return platform::FormatStr(platform::LoadStr(9620),
                               {field, std::to_string(Low_), std::to_string(High_), text().toStdString()});
}

void CKyrRangeSpinBox::stepBy(int steps) {
    setValue(std::clamp(value() + steps, Low_, High_));
    // After an arrow step the text is selected, so the next key replaces it.
    selectAll();
}

QAbstractSpinBox::StepEnabled CKyrRangeSpinBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value() < High_) enabled |= StepUpEnabled;
    if (value() > Low_) enabled |= StepDownEnabled;
    return enabled;
}
