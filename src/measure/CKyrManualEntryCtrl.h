#pragma once
// The logic of manual entry: the inputs taken from the person, their checks,
// the values derived from them, the checks before saving and the test stored
// under the model name "Manual". TManualDataInputForm forwards its events here.
#include "measure/TestSaving.h"
#include "model/CKyrVavovuTest.h"
#include "platform/DateTime.h"

#include <string>

class CKyrBDataManager;
class CKyrPerson;

namespace measure {

// The inputs as the form shows them. Numbers are texts as typed; "," and "."
// both count as the decimal separator.
struct ManualInputs {
    int BodyType = 0;          // 0 "Standard", 1 "Athletisch", -1 none chosen
    std::string Sex;           // "M" "Mann", "F" "Frau", "" none
    platform::TDateTime Date = 0;  // its date part counts
    platform::TDateTime Time = 0;  // its time of day counts
    std::string Age;           // whole years on Date (computed, not typed)
    std::string Fat;           // %
    std::string Weight;        // kg, or lb
    std::string Height;        // cm, or feet
    std::string Height2;       // inches (imperial only)
    std::string Waist = "NA";  // cm, or inches
    std::string Hip = "NA";

    bool operator==(const ManualInputs&) const = default;
};

// The derived fields; empty texts before "Fortsetzen >>" (the form shows its
// placeholders then).
struct ManualDerived {
    std::string FatMass, FFM, BMI, TBW, BMR, WHR;
};

class ManualEntryView {
public:
    virtual ~ManualEntryView() = default;
    // Starts over: these inputs, empty derived fields, inputs unlocked.
    virtual void ShowInputs(const ManualInputs& inputs) = 0;
    virtual void ShowDerived(const ManualDerived& derived) = 0;
    // Locked: inputs and "Fortsetzen >>" disabled, "Speichern" enabled.
    virtual void SetInputsLocked(bool locked) = 0;
    virtual bool RunSaveDialog(SaveEntries& entries) = 0;
    virtual void CloseDialog() = 0;
};

// The checks of "Fortsetzen >>" and of "Speichern": the message id of the first
// failing check, 0 when all pass. A number that cannot be read counts as empty.
int ValidateManualInputs(const ManualInputs& in, bool metric);
ManualDerived ComputeDerivedValues(const ManualInputs& in, bool metric);
int ValidateManualSave(const ManualInputs& in, const ManualDerived& derived, bool metric);
// Fills the test from the inputs, the derived values and the save dialog.
void StoreManualTest(CKyrCompleteVavovuTest& test, const ManualInputs& in, const ManualDerived& derived,
                     const SaveEntries& entries, bool metric);
// The key filter of the number edits: digits, the separators and backspace
// ('\b'); `singleSeparator` edits take one separator at most.
bool AcceptsKey(const std::string& text, char key, bool singleSeparator);

class CKyrManualEntryCtrl {
public:
    // `person` and `dataManager` are not owned and must outlive the controller.
    CKyrManualEntryCtrl(ManualEntryView& view, CKyrBDataManager& dataManager, CKyrPerson& person);

    // The dialog's caption: "Manuelle Dateneingabe - first last".
    std::string Caption() const;
    // The inputs from the person's data, dated now.
    ManualInputs InitialInputs() const;
    // The age on `date` in whole years as text.
    std::string AgeText(platform::TDateTime date) const;
    // Starts the form over from the person.
    void ResetForm();

    void ContinueClicked(const ManualInputs& inputs);
    void SaveClicked(const ManualInputs& inputs, const ManualDerived& derived);
    // "Abbrechen", Esc or the window's close box: what was typed (the inputs
    // differ from those shown) or derived is given up only after the question
    // 7102; an untouched form closes at once.
    void CloseClicked(bool inputsChanged);

    bool Metric() const { return metric_; }
    bool Saved() const { return saved_; }
    // The stored test (the data manager's copy) once Saved; the working test before.
    CKyrCompleteVavovuTest* Test() const { return test_; }

private:
    ManualEntryView& view_;
    CKyrBDataManager& dataManager_;
    CKyrPerson* person_;  // null once another program deleted the person
    std::string goneText_;  // the message that named it
    CKyrCompleteVavovuTest working_;
    CKyrCompleteVavovuTest* test_;
    const bool metric_;
    bool saved_ = false;
    bool derived_ = false;  // "Fortsetzen >>" has computed the derived values
};

}  // namespace measure
