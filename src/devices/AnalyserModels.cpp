/*
 * Holds every analyser model's command set as constant data, builds variants by copying a base set
 * and overriding a few fields, and maps each model name to a protocol factory and its set in one
 * table. CreateProtocolForModel and CommandSetOfModel both find the model name in that table by
 * exact match. Each protocol class constructor only hands its set to CKyrModelProtocol, so a
 * model's behaviour changes here, not in a class.
 */
#include "devices/AnalyserModels.h"

#include <string_view>
#include <utility>

namespace {

using devices::Choice;
using devices::ClothesWeightFormat;
using devices::HeightFormat;
using devices::LineFilter;
using devices::ModelCommandSet;
using devices::ResultRecord;
using devices::Step;

// Short aliases keep each step on one line. A step given only as its text, like {"M0"}, takes its
// defaults for the remaining fields under aggregate initialisation.
constexpr ReplyWait S = ReplyWait::Short;
constexpr ReplyWait M = ReplyWait::Medium;
constexpr ReplyWait L = ReplyWait::Long;
constexpr bool kTwice = true;

// kWake is used by the VX-250 and VB-610 reset steps. The two forms of the same id go to different
// models: quoted for VB-620 and VD-530, plain for VM-810.
const char* const kWake = "\x1f";
const char* const kQuotedId = "D5\"1000000001\"";
const char* const kPlainId = "D51000000001";

// kWeightVX serves VX-250, VX-210 and VB-610. kWeightVB620 serves VB-620, VS-440 and VD-530.
// kWeightVM890 is inherited by VM-890 Plus, VM-870 and VM-850 through their copies of kVM890.
constexpr ClothesWeightFormat kWeightVX{"D00", 1, true, 0, false};
constexpr ClothesWeightFormat kWeightVB620{"D0", 1, true, 0, false};
constexpr ClothesWeightFormat kWeightVM810{"D000", 2, false, 0, true};
constexpr ClothesWeightFormat kWeightVM890{"D0", 1, false, 4, true};

// kHeightVB610 differs from kHeightVX only in its last field, which pairs with the
// UnitsRejectedOnFailure step of kVB610's sendUnit. kHeightDecimal serves VB-620, VM-810 and the
// whole VM-890 family.
constexpr HeightFormat kHeightVX{"D300", "", "D30", HeightFormat::Inches};
constexpr HeightFormat kHeightVB610{"D300", "", "D30", HeightFormat::InchesUnlessUnitsRejected};
constexpr HeightFormat kHeightDecimal{"D3", ".0", "D3", HeightFormat::Inches};
constexpr HeightFormat kHeightVS440{"D3", "", "D3", HeightFormat::Inches};
constexpr HeightFormat kHeightVD{"D3", ".0", "D3", HeightFormat::Metric};

// Only the VX-210 pair has two different values; every other pair repeats one number. Each pair is
// named by the serial settings of the sets that use it.
const int kLinesVX250[2] = {59, 59};
const int kLinesVX210[2] = {56, 58};
const int kLines225[2] = {225, 225};
const int kLines272[2] = {272, 272};
const int kLines300[2] = {300, 300};
const int kLines1024[2] = {1024, 1024};
const int kLines1300[2] = {1300, 1300};
const int kLines1400[2] = {1400, 1400};

// The base set that kVX210 copies. An empty {} gives a phase no steps.
const ModelCommandSet kVX250{
    .serial = {4800, 8, 0, 219, kLinesVX250},
    .resetAfterResult = false,
    .lineEnd = "\r\n",
    .resetDisplay = {{{kWake, S, kTwice}}},
    .prepareDisplays = {},
    .sendUnit = {{{"U0", S, false, Choice::Metric, "U1"}}},
    .startMeasurement = {{{"G1", M}}},
    .sendEthnicity = {{{"R0", S, false, Choice::NotAsian, "R1"}}},
    .sendPersonId = {},
    .confirmSettings = {{{"D?"}}},
    .resetRunsResetDisplay = true,
    .resetAfterResultStep = {},
    .clothesWeight = kWeightVX,
    .height = kHeightVX,
    .minimumAge = 7,
    .filter = LineFilter::AcceptAll,
    .record = ResultRecord::VX250,
};

// Takes the set by value, so the source constant stays as it is and only the copy gets the new
// serial settings.
ModelCommandSet WithSerial(ModelCommandSet set, SerialParameters serial) {
    set.serial = serial;
    return set;
}

// Same commands as VX-250 with serial {2400, 7, 2, 219, kLinesVX210}. The copy needs kVX250
// already built, and definition order within this file guarantees that; moving it above kVX250
// would copy an unbuilt set.
const ModelCommandSet kVX210 = WithSerial(kVX250, {2400, 7, 2, 219, kLinesVX210});

// The only set whose sendUnit phase carries UnitsRejectedOnFailure, matching the height format
// that falls back when units are rejected.
const ModelCommandSet kVB610{
    .serial = {4800, 8, 0, 219, kLines225},
    .resetAfterResult = false,
    .lineEnd = "\r\n",
    .resetDisplay = {{{kWake, M, kTwice}}},
    .prepareDisplays = {{{"P1", S, false, Choice::PrintOnPaper, "P0"}}},
    .sendUnit = {{{"U0", M}}, Step::UnitsRejectedOnFailure},
    .startMeasurement = {{{"G1", M}}},
    .sendEthnicity = {{{"R0", S, false, Choice::NotAsian, "R1"}}},
    .sendPersonId = {},
    .confirmSettings = {},
    .resetRunsResetDisplay = true,
    .resetAfterResultStep = {},
    .clothesWeight = kWeightVX,
    .height = kHeightVB610,
    .minimumAge = 7,
    .filter = LineFilter::AcceptAll,
    .record = ResultRecord::VB610,
};

// Also serves the "VS-430" name in kModelClasses.
const ModelCommandSet kVB620{
    .serial = {9600, 8, 0, 270, kLines272},
    .resetAfterResult = true,
    .lineEnd = "\r\n",
    .resetDisplay = {{{"S?", S, kTwice}, {"M0"}}},
    .prepareDisplays = {{{"s?"}, {"M1"}}},
    .sendUnit = {{{"U0"}}},
    .startMeasurement = {{{"G1", M}}},
    .sendEthnicity = {},
    .sendPersonId = {{{kQuotedId}}},
    .confirmSettings = {{{"D?"}}},
    .resetRunsResetDisplay = true,
    .resetAfterResultStep = {},
    .clothesWeight = kWeightVB620,
    .height = kHeightDecimal,
    .minimumAge = 7,
    .filter = LineFilter::CutFromBrace,
    .record = ResultRecord::VB620,
};

// Sends neither unit, ethnicity nor person id.
const ModelCommandSet kVS440{
    .serial = {9600, 8, 0, 225, kLines225},
    .resetAfterResult = false,
    .lineEnd = "\r\n",
    .resetDisplay = {{{"M0"}}},
    .prepareDisplays = {{{"M1"}}},
    .sendUnit = {},
    .startMeasurement = {{{"G1", M}}},
    .sendEthnicity = {},
    .sendPersonId = {},
    .confirmSettings = {},
    .resetRunsResetDisplay = true,
    .resetAfterResultStep = {},
    .clothesWeight = kWeightVB620,
    .height = kHeightVS440,
    .minimumAge = 7,
    .filter = LineFilter::BraceAndChecksum,
    .record = ResultRecord::VS440,
};

// Shared by the VD-530 and VD-560 classes, so a change here affects both models.
const ModelCommandSet kVD530{
    .serial = {9600, 8, 0, 300, kLines300},
    .resetAfterResult = true,
    .lineEnd = "\r\n",
    .resetDisplay = {{{"M0"}}},
    .prepareDisplays = {{{"S?"}, {"M1"}}},
    .sendUnit = {},
    .startMeasurement = {{{"G0", M}}},
    .sendEthnicity = {},
    .sendPersonId = {{{kQuotedId}}},
    .confirmSettings = {{{"D?"}}},
    .resetRunsResetDisplay = true,
    .resetAfterResultStep = {},
    .clothesWeight = kWeightVB620,
    .height = kHeightVD,
    .minimumAge = 7,
    .filter = LineFilter::Brace,
    .record = ResultRecord::VD530,
};

// resetRunsResetDisplay is false here, and this set supplies its own resetAfterResultStep of "S?"
// then "M0" instead.
const ModelCommandSet kVM810{
    .serial = {9600, 8, 0, 1024, kLines1024},
    .resetAfterResult = true,
    .lineEnd = "\r\n",
    .resetDisplay = {{{"S?", S, kTwice}, {"M0"}, {"W?"}, {"M1"}}},
    .prepareDisplays = {},
    .sendUnit = {},
    .startMeasurement = {{{"G", L}}},
    .sendEthnicity = {},
    .sendPersonId = {{{kPlainId}}},
    .confirmSettings = {},
    .resetRunsResetDisplay = false,
    .resetAfterResultStep = {{{"S?"}, {"M0"}}},
    .clothesWeight = kWeightVM810,
    .height = kHeightDecimal,
    .minimumAge = 7,
    .filter = LineFilter::AcceptAll,
    .record = ResultRecord::VM810,
};

// The only base set whose lines end with "\n" alone. The copies below inherit it, except VM-850,
// which sets "\r\n" back.
const ModelCommandSet kVM890{
    .serial = {9600, 8, 0, 1300, kLines1300},
    .resetAfterResult = true,
    .lineEnd = "\n",
    .resetDisplay = {{{"Q", L}}},
    .prepareDisplays = {},
    .sendUnit = {},
    .startMeasurement = {{{"J0", L}}},
    .sendEthnicity = {},
    .sendPersonId = {},
    .confirmSettings = {},
    .resetRunsResetDisplay = false,
    .resetAfterResultStep = {{{"Q"}}},
    .clothesWeight = kWeightVM890,
    .height = kHeightDecimal,
    .minimumAge = 7,
    .filter = LineFilter::WeightStageOrRecord,
    .record = ResultRecord::VM890,
};

// Same commands as VM-890, with the 1400 serial settings.
const ModelCommandSet kVM890Plus = WithSerial(kVM890, {9600, 8, 0, 1400, kLines1400});

// Starts from VM-890 with the 1400 serial settings, then replaces the reset, start command and
// minimum age. Like every copy, it must run after kVM890 is defined.
ModelCommandSet VM870() {
    ModelCommandSet set = WithSerial(kVM890, {9600, 8, 0, 1400, kLines1400});
    set.resetDisplay = {{{"M1"}}, Step::AlwaysTrue};
    set.startMeasurement = {{{"G", L}}};
    set.minimumAge = 5;
    return set;
}
const ModelCommandSet kVM870 = VM870();

ModelCommandSet VM850() {
    ModelCommandSet set = WithSerial(kVM890, {9600, 8, 0, 1400, kLines1400});
    set.lineEnd = "\r\n";
    set.resetDisplay = {{{"Q"}}, Step::AlwaysTrue};
    set.prepareDisplays = {{{"M1", L}}};
    set.startMeasurement = {{{"G0", L}}};
    set.minimumAge = 5;
    return set;
}
const ModelCommandSet kVM850 = VM850();

}  // namespace

// Every constructor passes a set from the anonymous namespace above. VD-560 reuses kVD530 rather
// than a set of its own.
CKyrVX250Protocol::CKyrVX250Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVX250, test, controlMode) {}
CKyrVX210Protocol::CKyrVX210Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVX210, test, controlMode) {}
CKyrVB610Protocol::CKyrVB610Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVB610, test, controlMode) {}
CKyrVB620Protocol::CKyrVB620Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVB620, test, controlMode) {}
CKyrVS440Protocol::CKyrVS440Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVS440, test, controlMode) {}
CKyrVD530Protocol::CKyrVD530Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVD530, test, controlMode) {}
CKyrVD560Protocol::CKyrVD560Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVD530, test, controlMode) {}
CKyrVM810Protocol::CKyrVM810Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVM810, test, controlMode) {}
CKyrVM890Protocol::CKyrVM890Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVM890, test, controlMode) {}
CKyrVM890PlusProtocol::CKyrVM890PlusProtocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVM890Plus, test, controlMode) {}
CKyrVM870Protocol::CKyrVM870Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVM870, test, controlMode) {}
CKyrVM850Protocol::CKyrVM850Protocol(CKyrCompleteVavovuTest* test, int controlMode)
    : CKyrModelProtocol(kVM850, test, controlMode) {}

namespace {

// Gives every protocol class a factory of one signature, so the table can hold plain function
// pointers.
template <class Model>
std::unique_ptr<CKyrBaseProtocol> Make(CKyrCompleteVavovuTest* test, int controlMode) {
    return std::make_unique<Model>(test, controlMode);
}

using Factory = std::unique_ptr<CKyrBaseProtocol> (*)(CKyrCompleteVavovuTest*, int);

// set is a reference to one of the constants above. Those have static storage, so the reference
// stays valid for the program's life.
struct ModelClass {
    std::string_view name;
    Factory make;
    const ModelCommandSet& set;
};

// Several names share a class and set: VB-610MF, VS-430, VD-560 and VM-810ST. The names are all
// distinct, so entry order does not change which one a search finds.
const ModelClass kModelClasses[] = {
    {"VX-250", &Make<CKyrVX250Protocol>, kVX250},
    {"VX-210", &Make<CKyrVX210Protocol>, kVX210},
    {"VB-610", &Make<CKyrVB610Protocol>, kVB610},
    {"VB-610MF", &Make<CKyrVB610Protocol>, kVB610},
    {"VB-620", &Make<CKyrVB620Protocol>, kVB620},
    {"VS-430", &Make<CKyrVB620Protocol>, kVB620},
    {"VS-440", &Make<CKyrVS440Protocol>, kVS440},
    {"VD-530MF", &Make<CKyrVD530Protocol>, kVD530},
    {"VD-560", &Make<CKyrVD560Protocol>, kVD530},
    {"VM-810MF", &Make<CKyrVM810Protocol>, kVM810},
    {"VM-810ST", &Make<CKyrVM810Protocol>, kVM810},
    {"VM-890", &Make<CKyrVM890Protocol>, kVM890},
    {"VM-890MF-PLUS", &Make<CKyrVM890PlusProtocol>, kVM890Plus},
    {"VM-870", &Make<CKyrVM870Protocol>, kVM870},
    {"VM-850", &Make<CKyrVM850Protocol>, kVM850},
};

// Linear, case-sensitive, exact search; "vx-250" or "VX-250 " finds nothing. The result points
// into the static table and is never owned by the caller.
const ModelClass* ClassOfModel(const std::string& modelName) {
    for (const auto& c : kModelClasses)
        if (c.name == modelName) return &c;
    return nullptr;
}

}  // namespace

// Returns null for an unknown name. Otherwise it returns a new object of that model's class, with
// test and controlMode passed on unchanged.
std::unique_ptr<CKyrBaseProtocol> CreateProtocolForModel(const std::string& modelName,
                                                         CKyrCompleteVavovuTest* test,
                                                         int controlMode) {
    const ModelClass* c = ClassOfModel(modelName);
    return c ? c->make(test, controlMode) : nullptr;
}

// The result points to a static constant that lives as long as the program; the caller must
// neither free nor change it.
const devices::ModelCommandSet* CommandSetOfModel(const std::string& modelName) {
    const ModelClass* c = ClassOfModel(modelName);
    return c ? &c->set : nullptr;
}
