#pragma once
// Date-times between the web service's ISO-8601 texts and the program's
// day-count values, and between UTC and local time. Nothing here changes any
// process-wide setting, so it may run on any thread.
#include "platform/DateTime.h"

#include <string>

class DateTimeHelper {
public:
    static DateTimeHelper& GetInstance();

    // Local time <-> UTC by the system's time-zone rules for that very date
    // (daylight saving included). A local time in the hour that the change
    // back repeats goes to the earlier of its two instants; one in the hour
    // that the change to summer time skips takes the offset from before it.
    platform::TDateTime LocalToUtc(platform::TDateTime local) const;
    platform::TDateTime UtcToLocal(platform::TDateTime utc) const;

    // The date-time that an ISO text denotes: "yyyy-mm-ddThh:nn:ss" with
    // optional seconds, ",fff" milliseconds and AM/PM; a date alone is
    // midnight, a time alone lies on 30 December 1899. A fraction after a
    // point and a "Z" are ignored; a UTC offset such as "+02:00" is taken off,
    // so the result is in UTC like the service's other texts. Throws
    // EConvertError ("'<text>' is not a valid date and time") for anything else.
    platform::TDateTime ParseIsoDateTime(const std::string& text) const;

    // "yyyy-mm-ddThh:nn:ss.zzzZ"; converts nothing (callers pass UTC).
    std::string FormatIsoDateTime(platform::TDateTime value) const;
    // "yyyy-mm-dd".
    std::string FormatIsoDate(platform::TDateTime value) const;
};
