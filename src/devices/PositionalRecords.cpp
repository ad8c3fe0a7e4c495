/*
 * Parses two comma-separated records whose values stand in fixed places, filling a scratch test
 * through FillAllOrNothing. The VX-250 record is strict: each place must parse as int or decimal,
 * or the line is rejected. The VB-610 record needs every place present but takes any value text.
 * After its whole-body places it builds a trunk and four limb segments from the limb impedances,
 * four values per limb, three trunk values and a trunk muscle mass. A visceral rating may follow
 * that muscle mass.
 */
#include "devices/PositionalRecords.h"

#include "devices/TestScratch.h"

#include <array>
#include <memory>

namespace devices {

namespace {

using Test = CKyrCompleteVavovuTest;

// Any nonzero value stores 1.
void StoreBodyType(Test& t, double v) { t.SetBodyType(v == 0 ? 0 : 1); }
void StoreGender(Test& t, double v) { t.SetGender(v == 1 ? "M" : "F"); }

struct StrictField {
    bool whole;  // an int place: a decimal there rejects the line
    TestStore store;
};

// The twelve places in record order; `whole` chooses ParseInt over ParseDecimal in ReadStrict.
constexpr StrictField kVX250Fields[] = {
    {true, StoreBodyType},
    {true, StoreGender},
    {false, [](Test& t, double v) { t.SetHeight(v); }},
    {false, [](Test& t, double v) { t.SetWeight(v); }},
    {true, [](Test& t, double v) { t.SetImpedance(ToInt(v)); }},
    {false, [](Test& t, double v) { t.SetFatPercent(v); }},
    {false, [](Test& t, double v) { t.SetFatMass(v); }},
    {false, [](Test& t, double v) { t.SetFFM(v); }},
    {false, [](Test& t, double v) { t.SetTBW(v); }},
    {true, [](Test& t, double v) { t.SetAgeInTest(ToInt(v)); }},
    {false, [](Test& t, double v) { t.SetBMI(v); }},
    {true, [](Test& t, double v) { t.SetBMR(v); }},  // the last place, read by ReadVX250
};

// Widens an int to double so both kinds use the same store functions; nullopt rejects the line.
std::optional<double> ReadStrict(std::string_view text, bool whole) {
    if (whole) {
        const auto v = ParseInt(text);
        return v ? std::optional<double>(*v) : std::nullopt;
    }
    return ParseDecimal(text);
}

bool ReadVX250(std::string_view line, ResultUnits units, Test& test) {
    auto rest = StripLineEnd(line);
    constexpr auto count = std::size(kVX250Fields);
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<std::string_view> text;
        // On metric lines the last place is all the remaining text, with no separator needed; on
        // imperial lines it is split off with ',' like the others.
        if (i + 1 < count || units == ResultUnits::Imperial)
            text = NextTextField(rest, ',');
        else
            text = rest;  // metric: the BMR runs to the line end
        if (!text) return false;
        const auto value = ReadStrict(*text, kVX250Fields[i].whole);
        if (!value) return false;
        // Values are stored as they are read, before later places are checked.
        kVX250Fields[i].store(test, *value);
    }
    return true;
}

// Whole-body places 3 to 14 of the VB-610 record.
struct MarkerField {
    bool whole;  // read as int (an unreadable value gives 1) rather than decimal (1.0)
    TestStore store;
};

constexpr MarkerField kVB610BodyFields[] = {
    {true, StoreBodyType},
    {true, StoreGender},
    {true, [](Test& t, double v) { t.SetHeight(v); }},
    {false, [](Test& t, double v) { t.SetWeight(v); }},
    {false, [](Test& t, double v) { t.SetFatPercent(v); }},
    {false, [](Test& t, double v) { t.SetFatMass(v); }},
    {false, [](Test& t, double v) { t.SetFFM(v); }},
    {false, [](Test& t, double v) { t.SetTBW(v); }},
    {true, [](Test& t, double v) { t.SetAgeInTest(ToInt(v)); }},
    {false, [](Test& t, double v) { t.SetBMI(v); }},
    {true, [](Test& t, double v) { t.SetBMR(v); }},
    {true, [](Test& t, double v) { t.SetImpedance(ToInt(v)); }},
};

std::optional<double> NextMarkerField(std::string_view& rest, bool whole) {
    if (whole) {
        const auto v = NextIntField(rest, ',');
        return v ? std::optional<double>(*v) : std::nullopt;
    }
    return NextFloatField(rest, ',');
}

SegmentPtr NewSegment(Test* owner, int type) {
    auto segment = std::make_shared<CKyrSegmentVavovuTest>(owner);
    segment->SetType(type);
    return segment;
}

bool ReadVB610(std::string_view line, Test& test, Test* owner) {
    // A '!' anywhere, even inside a value, rejects the whole line.
    if (line.find('!') != std::string_view::npos) return false;  // the analyser's error report
    auto rest = StripLineEnd(line);
    // The first two places are skipped unread; only their presence is required.
    if (!NextTextField(rest, ',') || !NextTextField(rest, ',')) return false;
    for (const auto& field : kVB610BodyFields) {
        const auto value = NextMarkerField(rest, field.whole);
        if (!value) return false;
        field.store(test, *value);
    }

    const auto trunk = NewSegment(owner, 4);
    // Only the trunk takes the whole-body impedance, which the last body place has just stored.
    trunk->SetImpedance(test.Impedance);
    // The limbs in the order of the record.
    const std::array limbs = {NewSegment(owner, 0), NewSegment(owner, 1), NewSegment(owner, 2),
                              NewSegment(owner, 3)};
    // Four limb impedances come first, in the order right leg, left leg, right arm, left arm,
    // matching limbs[0] to limbs[3] in the setters below.
    for (const auto& limb : limbs) {
        const auto impedance = NextIntField(rest, ',');
        if (!impedance) return false;
        limb->SetImpedance(*impedance);
    }
    // Reused: the limb loop fills all four entries, and the trunk reads only the first three.
    std::array<std::optional<double>, 4> v;  // fat percent, fat mass, fat-free mass, muscle mass
    for (const auto& limb : limbs) {
        for (auto& value : v)
            if (!(value = NextFloatField(rest, ','))) return false;
        limb->SetFatPercent(static_cast<float>(*v[0]));
        limb->SetFatMass(static_cast<float>(*v[1]));
        limb->SetFFM(static_cast<float>(*v[2]));
        limb->SetMuscleMass(static_cast<float>(*v[3]));
    }
    for (int i = 0; i < 3; ++i)
        if (!(v[i] = NextFloatField(rest, ','))) return false;
    trunk->SetFatPercent(static_cast<float>(*v[0]));
    trunk->SetFatMass(static_cast<float>(*v[1]));
    trunk->SetFFM(static_cast<float>(*v[2]));

    // The trunk's muscle mass ends the line, unless a visceral fat rating
    // follows it; a rating of "0" means the analyser gave none.
    if (const auto muscle = NextFloatField(rest, ',')) {
        trunk->SetMuscleMass(static_cast<float>(*muscle));
        // A further field followed, so `rest` holds the rating; "0" leaves the visceral score
        // unset.
        if (rest != "0") test.SetVisceralScore(IntOrOne(rest));
    } else {
        // No field followed, so the remaining text is the muscle mass itself.
        trunk->SetMuscleMass(static_cast<float>(DecimalOrOne(rest)));
    }

    // This record makes no both-legs segment.
    test.SetTrunkSegment(trunk);
    test.SetLeftLegSegment(limbs[1]);
    test.SetRightLegSegment(limbs[0]);
    test.SetLeftArmSegment(limbs[3]);
    test.SetRightArmSegment(limbs[2]);
    return true;
}

}  // namespace

bool ParseVX250Record(std::string_view line, ResultUnits units, CKyrCompleteVavovuTest& test) {
    // The owner pointer goes unused because VX-250 lines make no segments.
    return FillAllOrNothing(test, [&](Test& scratch, Test*) { return ReadVX250(line, units, scratch); });
}

bool ParseVB610Record(std::string_view line, CKyrCompleteVavovuTest& test) {
    return FillAllOrNothing(test, [&](Test& scratch, Test* owner) { return ReadVB610(line, scratch, owner); });
}

}  // namespace devices
