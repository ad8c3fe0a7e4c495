#pragma once
// Result lines of comma-separated values in a fixed order, without keys:
// the VX-250 and VX-210 record, and the VB-610 record with five segments.
#include "devices/ResultFields.h"
#include "model/CKyrVavovuTest.h"

#include <string_view>

namespace devices {

// Twelve values: body type, sex, height, weight, impedance, fat percent, fat
// mass, fat-free mass, body water, age, BMI, BMR. Every value must be a number
// of its kind (a decimal in a whole-number place rejects the line); the
// imperial record has a "," after the BMR as well. True when the line was
// read; false leaves `test` unchanged.
bool ParseVX250Record(std::string_view line, ResultUnits units, CKyrCompleteVavovuTest& test);

// Two leading values, the whole body, the impedances of the four limbs, the
// fat and muscle values of four limbs and the trunk, and an optional visceral
// fat rating; the same in both units. A value that is not a number reads as 1
// or 1.0. False (test unchanged) for a line holding "!" or one that ends
// before the trunk's muscle mass.
bool ParseVB610Record(std::string_view line, CKyrCompleteVavovuTest& test);

}  // namespace devices
