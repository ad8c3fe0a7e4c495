#pragma once
// All-or-nothing filling of a test from a result line.
#include "model/CKyrVavovuTest.h"

#include <exception>

namespace devices {

// Stores one read value (a double holding whatever the field's type needs)
// into its field of the test.
using TestStore = void (*)(CKyrCompleteVavovuTest&, double);

// Runs fill(scratch, owner) on a copy of `test` and copies the result back only
// when fill returns true, so a rejected line leaves the test as it was. `owner`
// is the test that new segments must name as theirs. Any exception (out of
// memory) counts as a rejected line.
template <class Fill>
bool FillAllOrNothing(CKyrCompleteVavovuTest& test, Fill fill) {
    try {
        CKyrCompleteVavovuTest scratch;
        scratch = test;  // assignment copies every field unchanged (the copy constructor does not)
        if (!fill(scratch, &test)) return false;
        test = scratch;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace devices
