/*
 * Converts TDateTime values (day counts from 1899-12-30) between UTC, local time and ISO text.
 * Both time-zone conversions and the scanner work on whole milliseconds on a straight line, so
 * dates before day 0 come out right. ParseIsoDateTime accepts loose input: blanks between fields,
 * a 'T' or blank before the time, AM/PM, a comma or dot fraction, and a zone. It subtracts the
 * zone to give UTC. The Format methods print the calendar parts as they stand, with no conversion.
 * One shared instance serves every caller.
 */
#include "web/model/DateTimeHelper.h"

#include "platform/StringTable.h"
#include "web/model/WebModelError.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string_view>

using platform::TDateTime;

namespace {

constexpr long long kMsPerDay = 86400000;
constexpr long long kUnixEpochDay = 25569;  // 1970-01-01 as a day count

// Rounds toward minus infinity, while C++ division rounds toward zero. FloorDiv(-1, 1000) is -1,
// where -1 / 1000 would be 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Milliseconds since 1899-12-30 00:00 on a straight time line; the day-count
// double counts the fraction away from day 0 for earlier dates, so go through
// the calendar parts to stay right on both sides.
long long ToLinearMs(TDateTime dt) {
    // 1899-12-29 06:00 becomes day -1 plus six hours: -86400000 + 21600000 = -64800000 ms.
    const platform::DateParts p = platform::Decode(dt);
    const long long day = static_cast<long long>(platform::EncodeDate(p.year, p.month, p.day));
    return day * kMsPerDay + ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.msec;
}

TDateTime FromLinearMs(long long ms) {
    // The day is floored, so inDay always lies in 0..86399999. -64800000 gives day -1 and 21600000
    // ms, which is 06:00 again.
    const long long day = FloorDiv(ms, kMsPerDay);
    const long long inDay = ms - day * kMsPerDay;
    const platform::DateParts d = platform::Decode(static_cast<double>(day));
    return platform::EncodeDateTime(d.year, d.month, d.day, int(inDay / 3600000),
                                    int(inDay / 60000 % 60), int(inDay / 1000 % 60),
                                    int(inDay % 1000));
}

// Reads the text the way the service's ISO texts were always read: numbers may
// have blanks before them, a run of digits stops once its value reaches 1000.
class IsoScanner {
public:
    // Only a view is kept, so the text must outlive the scanner; ParseIsoDateTime keeps its copy
    // alive for the whole scan.
    explicit IsoScanner(std::string_view text) : s_(text) {}

    // date [-] [blanks] [time [fraction] [zone]]; false when unreadable.
    bool DateTime(TDateTime& out) {
        int year, month, day;
        if (!Date(year, month, day)) return false;
        // Both the separator and the blanks are optional, so "2024-06-01-17:45" and "2024-06-01
        // 17:45" both read.
        Char('-');
        Blanks();
        // A date with nothing after it stands for midnight, and no zone is applied.
        long long ms = static_cast<long long>(platform::EncodeDate(year, month, day)) * kMsPerDay;
        if (AtEnd()) {
            out = FromLinearMs(ms);
            return true;
        }
        int timeMs;
        if (!Time(timeMs)) return false;
        // The offset is subtracted: "12:00+02:00" becomes 10:00 UTC. Text after the zone is never
        // checked.
        ms += timeMs - ZoneOffsetMinutes() * 60000LL;
        out = FromLinearMs(ms);
        return true;
    }

    // time [blanks], nothing else.
    bool TimeOnly(TDateTime& out) {
        int timeMs;
        if (!Time(timeMs) || !AtEnd()) return false;
        // A bare time becomes a fraction of day 0, on 1899-12-30.
        out = static_cast<double>(timeMs) / kMsPerDay;
        return true;
    }

private:
    bool AtEnd() const { return pos_ >= s_.size(); }
    bool IsDigit() const { return !AtEnd() && std::isdigit(static_cast<unsigned char>(s_[pos_])); }
    void Blanks() {
        while (!AtEnd() && s_[pos_] == ' ') ++pos_;
    }
    bool Char(char c) {
        Blanks();
        if (AtEnd() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool Number(int& n, int& digits) {
        Blanks();
        n = 0, digits = 0;
        // Digits stop being taken once the value reaches 1000. "20245-01-01" reads 2024, and the
        // '5' left over then fails the '-' test.
        while (IsDigit() && n < 1000) {
            n = n * 10 + (s_[pos_++] - '0');
            ++digits;
        }
        return digits > 0;
    }

    bool Date(int& year, int& month, int& day) {
        int n1, n2, n3, l1, l2, l3;
        if (!Number(n1, l1) || !Char('-') || !Number(n2, l2)) return false;
        // With only two numbers ("06-01"), the current year is assumed.
        const int currentYear = platform::Decode(platform::Now()).year;
        if (Char('-')) {
            if (!Number(n3, l3)) return false;
            year = n1, month = n2, day = n3;
            if (l1 <= 2) {
                // Two-digit years fall into the 100 years around today.
                const int base = currentYear - 50;
                year += base / 100 * 100;
                if (year < base) year += 100;
            }
        } else {
            year = currentYear, month = n1, day = n2;
        }
        // Out-of-range parts are refused rather than rolled over: 2023-02-29 fails here.
        return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
               day <= platform::DaysInMonth(year, month);
    }

    // -1 none, 0 AM, 1 PM.
    int AmPm() {
        Blanks();
        // Both letters are checked before any is taken, so a stray 'A' or 'P' is left unread. The
        // subtraction cannot wrap, because pos_ never passes the end.
        if (s_.size() - pos_ < 2 || std::toupper(static_cast<unsigned char>(s_[pos_ + 1])) != 'M')
            return -1;
        const char c = char(std::toupper(static_cast<unsigned char>(s_[pos_])));
        if (c != 'A' && c != 'P') return -1;
        pos_ += 2;
        return c == 'P';
    }

    bool Time(int& timeMs) {
        // AM/PM is looked for both before and after the time, so "PM 5:30" and "5:30 PM" both
        // read.
        int ampm = AmPm();
        int hour, minute, second = 0, msec = 0, digits;
        if (!Number(hour, digits) || !Char(':') || !Number(minute, digits)) return false;
        if (Char(':')) {
            if (!Number(second, digits)) return false;
            // Only a comma fraction is read here. A dot fraction is skipped later, in
            // ZoneOffsetMinutes, so ".5Z" adds no milliseconds.
            if (Char(',') && !Fraction(msec)) return false;
        }
        if (ampm < 0) ampm = AmPm();
        if (ampm >= 0) {
            // "12:30 AM" becomes 00:30 and "12:30 PM" stays 12:30. Hour 0, or above 12, with AM/PM
            // is refused.
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            if (ampm == 1) hour += 12;
        }
        Blanks();
        if (hour > 23 || minute > 59 || second > 59) return false;
        timeMs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
        return true;
    }

    // Digits after the decimal comma as a fraction of a second, to the ms.
    bool Fraction(int& msec) {
        if (!IsDigit()) return false;
        msec = 0;
        // Digits beyond the third add nothing, as the scale falls to 0: "1239" gives 123 ms.
        for (int scale = 100; IsDigit(); ++pos_, scale /= 10) msec += (s_[pos_] - '0') * scale;
        return true;
    }

    // After the time: an optional ".fraction" (ignored), then "Z" or an
    // offset "+hh:mm", "+hhmm" or "+hh". Anything else is not looked at.
    int ZoneOffsetMinutes() {
        if (!AtEnd() && s_[pos_] == '.') {
            ++pos_;
            while (IsDigit()) ++pos_;
        }
        // "Z", no zone at all, and an unreadable offset all give 0, which reads the time as UTC.
        if (AtEnd() || (s_[pos_] != '+' && s_[pos_] != '-')) return 0;
        const int sign = s_[pos_++] == '-' ? -1 : 1;
        const auto twoDigits = [&](int& v) {
            if (s_.size() - pos_ < 2 || !std::isdigit(static_cast<unsigned char>(s_[pos_])) ||
                !std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))
                return false;
            v = (s_[pos_] - '0') * 10 + (s_[pos_ + 1] - '0');
            pos_ += 2;
            return true;
        };
        int hours, minutes = 0;
        if (!twoDigits(hours)) return 0;
        if (!AtEnd() && s_[pos_] == ':') ++pos_;
        // The minutes are optional: "+05" gives 300 minutes.
        twoDigits(minutes);
        if (hours > 23 || minutes > 59) return 0;
        return sign * (hours * 60 + minutes);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

DateTimeHelper& DateTimeHelper::GetInstance() {
    // Built once, on the first call, and shared from then on.
    static DateTimeHelper instance;
    return instance;
}

TDateTime DateTimeHelper::UtcToLocal(TDateTime utc) const {
    const long long unixMs = ToLinearMs(utc) - kUnixEpochDay * kMsPerDay;
    // The seconds are floored, so the millisecond part is always 0..999. -1 ms gives second -1 and
    // 999 ms.
    const long long seconds = FloorDiv(unixMs, 1000);
    return platform::FromUnixTime(static_cast<std::time_t>(seconds), int(unixMs - seconds * 1000));
}

TDateTime DateTimeHelper::LocalToUtc(TDateTime local) const {
    const long long wallMs = ToLinearMs(local) - kUnixEpochDay * kMsPerDay;
    const long long wall = FloorDiv(wallMs, 1000);
    // Only the whole seconds go through InstantOfWallClock; the milliseconds are added back
    // unchanged afterwards.
    const long long utcMs = platform::InstantOfWallClock(wall) * 1000 + (wallMs - wall * 1000);
    return FromLinearMs(utcMs + kUnixEpochDay * kMsPerDay);
}

TDateTime DateTimeHelper::ParseIsoDateTime(const std::string& text) const {
    std::string s = text;
    // Every 'T' becomes a blank, so "2024-06-01T17:45:00Z" scans as a date, blanks and a time.
    // Each attempt starts a fresh scanner at the start of the text.
    for (char& c : s)
        if (c == 'T') c = ' ';
    TDateTime value = 0;
    if (IsoScanner(s).DateTime(value) || IsoScanner(s).TimeOnly(value)) return value;
    throw EConvertError(platform::FormatStr(platform::LoadStr(9401), {s}));
}

std::string DateTimeHelper::FormatIsoDateTime(TDateTime value) const {
    // The parts are printed as they stand with a "Z" appended, so `value` must already be UTC. The
    // year is padded to four digits.
    const platform::DateParts p = platform::Decode(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.msec);
    return buf;
}

std::string DateTimeHelper::FormatIsoDate(TDateTime value) const {
    const platform::DateParts p = platform::Decode(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}
