#pragma once
// A number field with an allowed range that takes whatever number is typed.
// A plain spin box drops a key that would leave its range (300 typed into a
// box up to 250 becomes 30), so the user never learns why; this one keeps the
// typed number, and the dialog refuses it on OK with a message naming the range.
// The arrows stay within the range.
#include <QSpinBox>

#include <string>

class CKyrRangeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    CKyrRangeSpinBox(int low, int high, int value, QWidget* parent = nullptr);

    int Low() const { return Low_; }
    int High() const { return High_; }
    bool InRange() const { return value() >= Low_ && value() <= High_; }
    // Shows a stored value, brought into the range.
    void ShowValue(int value);
    // The message that refuses the typed number, naming the field and its range.
    std::string RangeMessage(const std::string& field) const;

protected:
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    int Low_, High_;
};
