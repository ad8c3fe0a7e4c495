#pragma once
// A test's own clock: while it lives, the program's Now() and Today() read the
// time it holds, whatever the machine's clock says.
#include "platform/DateTime.h"

class FixedClock {
public:
    explicit FixedClock(platform::TDateTime now) : now_(now) {
        platform::SetClock([this] { return now_; });
    }
    ~FixedClock() { platform::SetClock({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void Set(platform::TDateTime now) { now_ = now; }
    void Advance(double seconds) { now_ += seconds / 86400; }

private:
    platform::TDateTime now_;
};
