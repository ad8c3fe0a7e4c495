#pragma once
// Result lines as the analysers send them, and a fingerprint of a test to see
// that a rejected line changed nothing.
#include "model/CKyrVavovuTest.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using KeyedItems = std::vector<std::pair<std::string, std::string>>;

// A keyed line with the head and check item the analysers put around the values.
inline std::string KeyedLine(const KeyedItems& items, const std::string& model = "VM-890",
                             const std::string& lineEnd = "\r\n") {
    std::string line = "{0,16,~0,1,~1,1,~2,1,MO,\"" + model +
                       "\",ID,\"0000000001\",St,0,Da,\"12/03/2021\",TI,\"10:15\",";
    for (const auto& [key, value] : items) line += key + "," + value + ",";
    return line + "CS,3A" + lineEnd;
}

// Every value of a test and of its segments, as text.
inline std::string Fingerprint(const CKyrCompleteVavovuTest& t) {
    std::ostringstream s;
    s << t.BodyType << '|' << t.Gender << '|' << t.AgeInTest << '|' << t.Height << '|'
      << t.ClothesWeight << '|' << t.Weight << '|' << t.FatPercent << '|' << t.FatMass << '|'
      << t.FFM << '|' << t.TBW << '|' << t.BMI << '|' << t.BMR << '|' << t.Impedance << '|'
      << t.Hydration << '|' << t.MuscleMass << '|' << t.MuscleMassScore << '|' << t.BoneMass
      << '|' << t.ICW << '|' << t.ECW << '|' << t.Obesity << '|' << t.VisceralScore << '|'
      << t.BasalMetabolism << '|' << t.Rohrer << '|' << t.MetabolicAge << '|' << t.TBWPercent
      << '|' << t.ECWPercent << '|' << t.StandardBodyWeight << '|' << t.StandardFatPercent << '|'
      << t.StandardMuscleMass << '|' << t.PredictedWeight << '|' << t.PredictedFatMass << '|'
      << t.FatLoseGain << '|' << t.TargetBodyFatPercent << '|' << t.LegMuscleScore << '|'
      << t.MuscleMassBalanceA << '|' << t.MuscleMassBalanceL;
    for (int type = 0; type < 6; ++type) {
        const auto& seg = t.SegmentOfType(type);
        s << "|seg" << type << ':' << seg.get();
        if (seg)
            s << ',' << seg->FatPercent << ',' << seg->FatMass << ',' << seg->FFM << ','
              << seg->MuscleMass << ',' << seg->FatPercentScore << ',' << seg->MuscleMassScore
              << ',' << seg->Impedance << ',' << seg->Resistance.get() << ',' << seg->Phase.get();
    }
    return s.str();
}

// A test as the measurement dialog hands it over: the person's data filled in.
inline CKyrCompleteVavovuTest PreparedTest() {
    CKyrCompleteVavovuTest t;
    t.SetModel("VM-890");
    t.SetGender("F");
    t.SetBodyType(0);
    t.SetHeight(168.0);
    t.SetClothesWeight(1.0);
    t.SetHydration(1.0);
    t.SetWaistCircum(80.0);
    t.SetHipCircum(95.0);
    t.SetRohrer(11);
    t.SetMetabolicAge(44);
    t.SetVisceralScore(4);
    return t;
}

// Every test of the parsers runs with a German locale in the process, whose
// decimal separator is ",": the parsers must not notice it.
class GermanLocaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            std::fprintf(stderr, "locale de_DE.UTF-8 missing: run scripts/setup.sh\n");
            std::abort();
        }
        std::locale::global(std::locale("de_DE.UTF-8"));
    }
};
