/*
 * Stores one segment's twelve impedance values and its segment link, and hands them out in
 * frequency order.
 */
#include "model/CKyrResistance.h"

// The parameters come as all resistances, then all reactances; the initializer list follows the
// members' alternating order.
CKyrResistance::CKyrResistance(CKyrSegmentVavovuTest* segment, float r1, float r5, float r50,
                               float r250, float r500, float r1000, float x1, float x5, float x50,
                               float x250, float x500, float x1000)
    : r1KHz(r1), x1KHz(x1), r5KHz(r5), x5KHz(x5), r50KHz(r50), x50KHz(x50), r250KHz(r250),
      x250KHz(x250), r500KHz(r500), x500KHz(x500), r1000KHz(r1000), x1000KHz(x1000),
      Segment(segment) {}

void CKyrResistance::GetResistances(float& r1, float& r5, float& r50, float& r250, float& r500,
                                    float& r1000) const {
    // Comma operators; each output gets its matching field.
    r1 = r1KHz, r5 = r5KHz, r50 = r50KHz, r250 = r250KHz, r500 = r500KHz, r1000 = r1000KHz;
}

void CKyrResistance::GetReactances(float& x1, float& x5, float& x50, float& x250, float& x500,
                                   float& x1000) const {
    x1 = x1KHz, x5 = x5KHz, x50 = x50KHz, x250 = x250KHz, x500 = x500KHz, x1000 = x1000KHz;
}
