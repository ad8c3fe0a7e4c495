/*
 * Runs the manual test entry dialog: checking typed inputs, deriving computed values and storing a
 * test. The free functions work on ManualInputs and ManualDerived texts and return string-table
 * message ids, 0 when every check passes; CKyrManualEntryCtrl drives them from the view's clicks.
 * Continue runs ValidateManualInputs and ComputeDerivedValues and locks the inputs; Save runs
 * ValidateManualSave, the name dialog, StoreManualTest into working_ and AddTest. Masses are typed
 * in kg or lb by metric_ and stored in kg.
 */
#include "measure/CKyrManualEntryCtrl.h"

#include "db/CKyrBDataManager.h"
#include "measure/MeasureText.h"
#include "model/Conversions.h"
#include "model/DBTools.h"
#include "model/NoValue.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <cctype>
#include <cmath>

using platform::LoadStr;

namespace measure {

namespace {

constexpr double kLbPerKg = 2.2026431718061673;
// Manual BMR is typed and shown in kcal; tests hold kJ like every measured one.
constexpr double kKJPerKcal = 4.184;

// A text counts as given only when IsDecimal accepts it; Number gives kNoValueD for a text it
// cannot read.
bool Given(const std::string& text) { return IsDecimal(text); }
double Number(const std::string& text) { return ReadDecimal(text, kNoValueD); }
bool Within(double v, double low, double high) { return v >= low && v <= high; }

// A mass typed in the unit of the dialog, in kg.
double Kg(const std::string& text, bool metric) {
    const double v = Number(text);
    // Imperial weights go through float for LbToKg, so pounds are converted at float precision.
    return metric ? v : LbToKg(static_cast<float>(v));
}

double HeightCm(const ManualInputs& in, bool metric) {
    if (metric) return Number(in.Height);
    // Imperial height is two fields, feet and inches, each cut to a whole number before
    // conversion: "5.9" feet counts as 5.
    return FeetInchesToCm(static_cast<int>(Number(in.Height)), static_cast<int>(Number(in.Height2)));
}

// Waist and hip count only when both are given as numbers.
bool WaistAndHip(const ManualInputs& in, double& waist, double& hip) {
    waist = Number(in.Waist);
    hip = Number(in.Hip);
    return HasValue(waist) && HasValue(hip);
}

// Returns the first failing range's message id, or 0. Imperial height is checked field by field
// (feet 4 to 7, inches 0 to 11), weight after conversion to kg.
int CheckHeightAndWeight(const ManualInputs& in, bool metric) {
    if (metric) {
        if (!Within(Number(in.Height), 120, 250)) return 7040;
        if (!Within(Number(in.Weight), 20, 300)) return 7041;
    } else {
        if (!Within(Number(in.Height), 4, 7)) return 7042;
        if (!Within(Number(in.Height2), 0, 11)) return 7043;
        // The save check's range in kg, so that what passes here can be saved.
        if (!Within(Kg(in.Weight, false), 20, 300)) return 7044;
    }
    // Waist and hip are range-checked unless either is "NA": 50 to 150 metric, 19 to 59 imperial.
    if (in.Waist != "NA" && in.Hip != "NA") {
        const double low = metric ? 50 : 19, high = metric ? 150 : 59;
        if (!Within(Number(in.Waist), low, high)) return metric ? 7171 : 7181;
        if (!Within(Number(in.Hip), low, high)) return metric ? 7172 : 7182;
    }
    return 0;
}

}  // namespace

// Presence checks come first in a fixed order, then the ranges, so only the first problem found is
// reported.
int ValidateManualInputs(const ManualInputs& in, bool metric) {
    if (!Given(in.Age)) return 7032;
    if (!Given(in.Fat)) return 7033;
    if (metric && !Given(in.Height)) return 7034;
    if (!metric && !Given(in.Height)) return 7036;
    if (!metric && !Given(in.Height2)) return 7037;
    if (!Given(in.Weight)) return 7035;
    if (in.Sex.empty()) return 7038;
    if (in.BodyType < 0) return 7039;
    if (const int m = CheckHeightAndWeight(in, metric)) return m;
    if (!Within(Number(in.Fat), 0, 99)) return 7045;
    if (Number(in.Age) <= 0) return 7046;
    return 0;
}

ManualDerived ComputeDerivedValues(const ManualInputs& in, bool metric) {
    const bool male = in.Sex == "M";
    const bool standard = in.BodyType == 0;
    const double typed = Number(in.Weight);  // kg, or lb
    const double kg = Kg(in.Weight, metric);
    const double cm = HeightCm(in, metric);
    const double inches = cm * 0.3929273084479371;
    const double age = Number(in.Age);
    ManualDerived d;
    // Fat and fat-free mass stay in the typed unit: 80 typed with 25 fat gives fat mass 20 and
    // fat-free mass 60; FFM subtracts the fat mass as formatted, not the raw product.
    d.FatMass = General7(typed * Number(in.Fat) * 0.01);
    d.FFM = General7(typed - Number(d.FatMass));  // from the mass as shown
    const double m = cm * 0.01;
    // BMI from kg and metres: 80 kg at 180 cm gives 80 / 3.24, about 24.69.
    d.BMI = General7(kg / (m * m));
    // The TBW factor by sex and body type: 0.65 for a standard male, so 80 kg gives 52, shown in
    // lb when imperial.
    const double factor = male ? (standard ? 0.65 : 0.70) : (standard ? 0.55 : 0.60);
    const double tbw = kg * factor;
    d.TBW = General7(metric ? tbw : KgToLb(static_cast<float>(tbw)));
    // BMR in kcal, cut to a whole number: a standard male of 80 kg, 180 cm and 30 years gives
    // about 1096.0 + 66 + 898.2 - 204 = 1856.3, so "1856".
    const double bmr = male ? kg * kLbPerKg * 6.22 + 66 + inches * 12.7 - age * 6.8
                            : kg * kLbPerKg * 4.36 + 655 + inches * 4.32 - age * 4.7;
    d.BMR = std::to_string(static_cast<long long>(std::trunc(bmr)));
    double waist = 0, hip = 0;
    if (WaistAndHip(in, waist, hip)) d.WHR = General7(waist / hip);
    return d;
}

int ValidateManualSave(const ManualInputs& in, const ManualDerived& d, bool metric) {
    // The derived texts are checked again as given decimals; any missing one gives the same
    // message.
    for (const std::string* text : {&in.Age, &in.Weight, &in.Fat, &d.FFM, &d.FatMass, &d.BMR, &d.BMI, &in.Height})
        if (!Given(*text)) return 7047;
    if (!metric && !Given(in.Height2)) return 7047;
    if (in.Sex.empty()) return 7048;
    if (in.BodyType < 0) return 7049;
    // Ranges are checked in cm and kg whatever the dialog's unit; the derived masses are converted
    // back through Kg like the typed weight.
    if (!Within(HeightCm(in, metric), 120, 250)) return 7050;
    if (!Within(Number(in.Fat), 0, 99)) return 7051;
    if (!Within(Number(d.BMI), 0, 99)) return 7052;
    // BMR is cut to whole kcal before the 100 to 9999 check.
    if (!Within(std::trunc(Number(d.BMR)), 100, 9999)) return 7053;
    if (!Within(Kg(in.Weight, metric), 20, 300)) return 7054;
    if (!Within(Kg(d.FatMass, metric), 0, 250)) return 7055;
    if (!Within(Kg(d.FFM, metric), 15, 300)) return 7056;
    if (!Within(Kg(d.TBW, metric), 10, 200)) return 7057;
    return 0;
}

void StoreManualTest(CKyrCompleteVavovuTest& t, const ManualInputs& in, const ManualDerived& d,
                     const SaveEntries& entries, bool metric) {
    // The day comes from Date and the time of day from Time's fraction: a Date of 45000.9 and a
    // Time of 44999.5 give 45000.5.
    t.SetCreated(std::floor(in.Date) + (in.Time - std::floor(in.Time)));
    t.SetGender(in.Sex == "M" ? "M" : "F");
    t.SetBodyType(in.BodyType == 1 ? 2 : 0);  // manual tests mark athletic with 2
    t.SetAgeInTest(static_cast<int>(Number(in.Age)));
    t.SetWeight(Kg(in.Weight, metric));
    t.SetHeight(HeightCm(in, metric));
    t.SetFatPercent(Number(in.Fat));
    t.SetFatMass(Kg(d.FatMass, metric));
    t.SetFFM(Kg(d.FFM, metric));
    t.SetImpedance(1);  // nothing measured
    t.SetBMI(Number(d.BMI));
    t.SetTBW(Kg(d.TBW, metric));
    // Stored as whole kcal times 4.184: 1856 gives 7765.5 kJ.
    t.SetBMR(std::trunc(Number(d.BMR)) * kKJPerKcal);
    double waist = 0, hip = 0;
    if (WaistAndHip(in, waist, hip)) {
        // Imperial waist and hip are taken as inches and stored in cm; without both, neither
        // setter is called.
        t.SetWaistCircum(metric ? waist : waist * 2.54);
        t.SetHipCircum(metric ? hip : hip * 2.54);
    }
    t.SetSupervisor(entries.Supervisor);
    std::string notes = entries.AdditionalInfo;
    if (!notes.empty()) notes += " ";
    // The user's notes, a blank only when they are not empty, then the string-table texts 7064 to
    // 7068 in order.
    for (int id = 7064; id <= 7068; ++id) notes += LoadStr(id);
    t.SetAdditionalInfo(notes);
    t.SetName(WithoutLeadingBlanks(entries.TestName));
    t.SetModel("Manual");
}

// Backspace and digits always pass; '.' and ',' pass unless singleSeparator is set and the text
// already holds either; every other key is refused.
bool AcceptsKey(const std::string& text, char key, bool singleSeparator) {
    if (key == '\b' || std::isdigit(static_cast<unsigned char>(key))) return true;
    if (key != '.' && key != ',') return false;
    return !singleSeparator || text.find_first_of(".,") == std::string::npos;
}

// working_ is built from the person; test_ points at it until a save succeeds and then at the
// stored test.
CKyrManualEntryCtrl::CKyrManualEntryCtrl(ManualEntryView& view, CKyrBDataManager& dataManager, CKyrPerson& person)
    : view_(view), dataManager_(dataManager), person_(&person), working_(&person), test_(&working_),
      metric_(DBTools::SIPreferredFlag) {}

std::string CKyrManualEntryCtrl::Caption() const {
    return LoadStr(7031) + " - " + person_->FirstName + " " + person_->LastName;
}

ManualInputs CKyrManualEntryCtrl::InitialInputs() const {
    ManualInputs in;
    in.Date = in.Time = platform::Now();
    // The person's weight is divided by 1000 and cut to a whole number; a person without a height
    // starts at 175 cm.
    const int wholeKg = HasValue(person_->Weight) ? person_->Weight / 1000 : 0;
    const int cm = HasValue(person_->Height) ? person_->Height : 175;
    if (metric_) {
        in.Weight = HasValue(person_->Weight) ? std::to_string(wholeKg) : "";
        in.Height = std::to_string(cm);
    } else {
        in.Weight = HasValue(person_->Weight) ? General7(KgToLb(static_cast<float>(wholeKg))) : "";
        int feet = 0, inches = 0;
        CmToFeetInches(cm, feet, inches);
        in.Height = std::to_string(feet);
        in.Height2 = std::to_string(inches);
    }
    in.Sex.assign(1, person_->Sex == "M" ? 'M' : 'F');
    in.Age = AgeText(in.Date);
    return in;
}

std::string CKyrManualEntryCtrl::AgeText(platform::TDateTime date) const {
    return std::to_string(platform::CompletedYears(person_->DateOfBirth, date));
}

void CKyrManualEntryCtrl::ResetForm() {
    derived_ = false;
    view_.ShowInputs(InitialInputs());
    view_.SetInputsLocked(false);
}

void CKyrManualEntryCtrl::ContinueClicked(const ManualInputs& inputs) {
    if (const int message = ValidateManualInputs(inputs, metric_)) {
        platform::ShowMessage(LoadStr(message));
        return;
    }
    // Derived values are shown only after every input check passes; the inputs then stay locked
    // until ResetForm unlocks them.
    view_.ShowDerived(ComputeDerivedValues(inputs, metric_));
    derived_ = true;
    view_.SetInputsLocked(true);
}

void CKyrManualEntryCtrl::CloseClicked(bool inputsChanged) {
    // Asks only when something could be lost, changed inputs or shown derived values; any answer
    // but Yes keeps the dialog open.
    if ((inputsChanged || derived_) &&
        platform::MessageBox(LoadStr(7102), "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question) !=
            platform::MbResult::Yes)
        return;
    view_.CloseDialog();
}

// A failed save keeps the dialog with its entries for another try.
void CKyrManualEntryCtrl::SaveClicked(const ManualInputs& inputs, const ManualDerived& derived) {
    if (const int message = ValidateManualSave(inputs, derived, metric_)) {
        platform::ShowMessage(LoadStr(message));
        return;
    }
    if (!person_) {  // another program deleted the person at an earlier try
        ReportPersonLost(goneText_);
        return;
    }
    const NameTaken taken = NameTakenFor(dataManager_, *person_);
    SaveEntries entries;
    entries.TestName = ProposeTestName(*person_, inputs.Date, taken);
    // Cancelling the name dialog asks whether to leave: Yes closes, No brings the form back to its
    // initial inputs.
    if (!AskTestName(entries, [this](SaveEntries& e) { return view_.RunSaveDialog(e); }, taken)) {
        if (platform::MessageBox(LoadStr(7063), "", platform::MbButtons::YesNo) == platform::MbResult::Yes)
            view_.CloseDialog();
        else
            ResetForm();
        return;
    }
    StoreManualTest(working_, inputs, derived, entries, metric_);
    CKyrCompleteVavovuTest* stored = dataManager_.AddTest(working_);
    if (!stored) {
        ReportNotStored(dataManager_, working_.Person != nullptr, person_, goneText_);
        return;
    }
    // test_ now points at the data manager's copy, and saved_ records the success before the
    // dialog closes.
    test_ = stored;
    saved_ = true;
    platform::ShowMessage(LoadStr(7069));
    view_.CloseDialog();
}

}  // namespace measure
