#pragma once
// Tests and persons as the analysis views get them.
#include "model/CKyrPerson.h"
#include "model/CKyrVavovuTest.h"
#include "support/NumberLocale.h"

#include <memory>

// A man of 30 with a complete simple test: every whole-body value, no segments.
struct AnalysisFixture {
    CKyrPerson person;
    std::unique_ptr<CKyrCompleteVavovuTest> test;

    AnalysisFixture();
    // Adds the five segments of a segmental multi-frequency analyser.
    void AddSegments();
    // Drops the values the simplest analysers do not deliver.
    void MakeSimple();
};
