#pragma once
// How long a write in doubt is held (UTC): when it went out, when the program
// stopped waiting for its answer (none while it waits, or when the program
// ended meanwhile), and until when it waits. Kept in the database file beside
// the write, and in the record of doubts beside the settings, both with the
// same random id: a file put in the place of the one that keeps the write
// (a backup, a copy) does not hold that id.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"

#include <string>

struct WriteHold {
    platform::TDateTime SentAt = 0;
    platform::TDateTime LostAt = 0;
    bool Lost = false;
    platform::TDateTime NotBefore = 0;
    std::string Id;  // none in a hold kept by the version before

    // A new id, random, so that no other hold, run or file shares it.
    static std::string NewId();
    // Whether `other` is this very hold (one of the version before: went
    // out at the same moment).
    bool SameAs(const WriteHold& other) const;

    // Its fields added to `value`, an object.
    void AddTo(JSONNode& value) const;
    std::string Write() const;
    // False for a value that cannot be read. One kept by the version before,
    // without "sent_at", went out when it was lost.
    bool ReadFrom(const JSONNode& value);
    bool Read(const std::string& text);

    // A hold kept by an earlier run, taken over at `now` by a run that waits
    // for answers `timeout` long (days). True when it changed.
    bool TakeOver(platform::TDateTime now, platform::TDateTime timeout);

    // The moment a hold ends (`utc`) as the user reads it on the wall: the
    // local time of day to the second, never before that moment (a fraction
    // of a second counts as the next one).
    static std::string WallTime(platform::TDateTime utc);
};
