#pragma once
// Per-segment bioimpedance values of the multi-frequency analysers.

class CKyrSegmentVavovuTest;

// Resistance and reactance of one segment at 1, 5, 50, 250, 500 and 1000 kHz,
// in ohms; -999.0 marks a value that was not measured.
class CKyrResistance {
public:
    CKyrResistance() = default;
    CKyrResistance(CKyrSegmentVavovuTest* segment, float r1, float r5, float r50, float r250,
                   float r500, float r1000, float x1, float x5, float x50, float x250, float x500,
                   float x1000);

    void GetResistances(float& r1, float& r5, float& r50, float& r250, float& r500, float& r1000) const;
    void GetReactances(float& x1, float& x5, float& x50, float& x250, float& x500, float& x1000) const;
    void SetSegment(CKyrSegmentVavovuTest* segment) { Segment = segment; }

    float r1KHz = -999.0f;
    float x1KHz = -999.0f;
    float r5KHz = -999.0f;
    float x5KHz = -999.0f;
    float r50KHz = -999.0f;
    float x50KHz = -999.0f;
    float r250KHz = -999.0f;
    float x250KHz = -999.0f;
    float r500KHz = -999.0f;
    float x500KHz = -999.0f;
    float r1000KHz = -999.0f;
    float x1000KHz = -999.0f;
    CKyrSegmentVavovuTest* Segment = nullptr;  // not owned
};

// The phase angle of one segment; -999.0 when not measured.
class CKyrPhase {
public:
    CKyrPhase() = default;
    CKyrPhase(CKyrSegmentVavovuTest* segment, float phase) : Phase(phase), Segment(segment) {}

    void SetPhase(float v) { Phase = v; }
    void SetSegment(CKyrSegmentVavovuTest* segment) { Segment = segment; }

    float Phase = -999.0f;
    CKyrSegmentVavovuTest* Segment = nullptr;  // not owned
};
