#pragma once
// What sets one analyser model apart from the others: its serial settings and
// line end, the commands of each set-up step with their reply waits, the
// number formats of clothes weight, height and age, its line filter and its
// result record. One engine (CKyrModelProtocol) runs every model from its set.
#include "devices/CKyrBaseProtocol.h"
#include "devices/ResultRecords.h"
#include "platform/DateTime.h"

#include <optional>
#include <string>
#include <vector>

namespace devices {

// What picks between a command's two texts.
enum class Choice {
    None,          // always `text`
    Metric,        // `text` with metric units, else `otherwise`
    NotAsian,      // `text` for a person not of Asian descent, else `otherwise`
    PrintOnPaper,  // `text` when the analyser prints on paper, else `otherwise`
};

struct Command {
    const char* text;
    ReplyWait wait = ReplyWait::Short;
    bool twice = false;  // a refused command is sent once more
    Choice choice = Choice::None;
    const char* otherwise = nullptr;
};

// The commands of one step, sent in order; the first refused one fails the
// step. A step without commands sends nothing and succeeds.
struct Step {
    enum Outcome {
        AsSent,                  // succeeds when every command was accepted
        AlwaysTrue,              // succeeds whatever the replies
        UnitsRejectedOnFailure,  // succeeds; a refusal makes heights go out metric
    };
    std::vector<Command> commands;
    Outcome outcome = AsSent;
};

// "D0..." followed by the weight in kilograms.
struct ClothesWeightFormat {
    const char* prefix;
    int decimals;
    bool zeroBelowTen;      // a "0" in front of weights below 10.0 (judged before rounding)
    int padTo;              // the formatted weight left-padded with "0" to this length
    bool messageOnFailure;  // the step shows "Eingabe des Kleidungsgewichtes ..." itself
};

struct HeightFormat {
    enum Imperial { Inches, Metric, InchesUnlessUnitsRejected };
    const char* metricPrefix;  // then the centimetres as given
    const char* metricSuffix;
    const char* inchPrefix;  // then whole inches and ".0"
    Imperial imperial;
};

enum class LineFilter {
    AcceptAll,
    CutFromBrace,          // lines holding "{", cut to start there, last character dropped
    Brace,                 // lines holding "{"
    BraceAndChecksum,      // lines holding "{" and ",CS,"
    WeightStageOrRecord,   // lines holding "kg", else "Z", else "{" and ",CS,"
};

struct ModelCommandSet {
    SerialParameters serial;
    bool resetAfterResult;  // the analyser is reset after each result line
    const char* lineEnd;
    Step resetDisplay, prepareDisplays, sendUnit, startMeasurement, sendEthnicity, sendPersonId,
        confirmSettings;
    bool resetRunsResetDisplay;  // else resetAfterResultStep
    Step resetAfterResultStep;
    ClothesWeightFormat clothesWeight;
    HeightFormat height;
    int minimumAge;
    LineFilter filter;
    ResultRecord record;
};

// The command texts (without line end) of the steps that take the person's data.
std::string ClothesWeightCommand(const ClothesWeightFormat& format, float kilograms);
std::string HeightCommand(const HeightFormat& format, const std::string& centimetres, bool metric,
                          bool unitsRejected);
// The age the analysers are told: the completed years on `today`, as manual
// entry counts them, kept within minimum..99 (the command has two digits).
int AgeValue(platform::TDateTime birthDate, platform::TDateTime today, int minimum);
// "D4" and the age value as two digits; nothing for a text that is no date.
std::optional<std::string> AgeCommand(const std::string& birthDate, platform::TDateTime today,
                                      int minimum);
// Accepts, trims or rejects (the line becomes "NULL") a received line.
bool FilterResultLine(LineFilter filter, std::string& line);

// A value with `decimals` decimals and a point, halves rounded away from zero.
std::string FixedPoint(double value, int decimals);

}  // namespace devices
