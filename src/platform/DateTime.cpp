#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>
#include <utility>

namespace platform {
namespace {

// Days from 0001-01-01 (proleptic Gregorian) to the day before 1899-12-30's
// origin, so that EncodeDate(1899,12,30) is 0.
// 64-bit throughout, so that no int argument can overflow.
long long DaysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

constexpr long kEpochOffset = 25569;  // 1970-01-01 minus 1899-12-30, in days

// POSIX times of 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC.
constexpr long long kFirstUnixTime = static_cast<long long>(kFirstDate - kEpochOffset) * 86400;
constexpr long long kLastUnixTime = static_cast<long long>(kLastDate - kEpochOffset + 1) * 86400 - 1;

void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

std::string Pad(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

}  // namespace

bool IsValidDate(TDateTime dt) {
    return std::isfinite(dt) && dt > kFirstDate - 1.0 && dt < kLastDate + 1.0;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

int CompletedYears(TDateTime birth, TDateTime on) {
    const DateParts b = Decode(birth), d = Decode(on);
    const bool beforeBirthday = d.month < b.month || (d.month == b.month && d.day < b.day);
    return d.year - b.year - (beforeBirthday ? 1 : 0);
}

TDateTime EncodeDate(int y, int m, int d) { return double(DaysFromCivil(y, m, d) + kEpochOffset); }

TDateTime EncodeTime(int h, int n, int s, int ms) {
    return (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
    // Before the origin the fraction counts forward from the day too, so the
    // time is added to the magnitude, as the original's encoding does.
    const double date = EncodeDate(y, m, d);
    const double time = EncodeTime(h, n, s, ms);
    return date >= 0 ? date + time : date - time;
}

DateParts Decode(TDateTime dt) {
    DateParts p;
    // Clamped before any conversion to an integer, which would be undefined
    // for NaN, the infinities and values past the range of long.
    if (std::isnan(dt)) dt = 0.0;
    dt = std::clamp(dt, kFirstDate - 1.0, kLastDate + 1.0);
    // The whole part is the day (counting down before the origin), the fraction
    // the time of that day in either direction. A time that rounds up to
    // midnight belongs to the day that follows in time, which is days + 1 on
    // both sides of the origin.
    const double whole = std::trunc(dt);
    long days = long(whole);
    long long msOfDay = std::llround(std::fabs(dt - whole) * 86400000.0);
    if (msOfDay >= 86400000) {
        msOfDay = 0;
        ++days;
    }
    if (days < long(kFirstDate)) {
        days = long(kFirstDate);
        msOfDay = 0;
    } else if (days > long(kLastDate)) {
        days = long(kLastDate);
        msOfDay = 86400000 - 1;
    }
    CivilFromDays(days - kEpochOffset, p.year, p.month, p.day);
    p.hour = int(msOfDay / 3600000);
    p.minute = int(msOfDay / 60000 % 60);
    p.second = int(msOfDay / 1000 % 60);
    p.msec = int(msOfDay % 1000);
    return p;
}

TDateTime FromUnixTime(std::time_t t, int msec) {
    t = std::clamp<std::time_t>(t, kFirstUnixTime, kLastUnixTime);
    std::tm tm {};
    localtime_r(&t, &tm);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, msec);
}

namespace {

// Seconds east of UTC in force at the instant `t`.
long OffsetAt(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

}  // namespace

// Of the offsets in force a day before, at and a day after, those under which
// an instant shows that wall-clock time qualify; the earliest such instant wins.
long long InstantOfWallClock(long long wall) {
    wall = std::clamp(wall, kFirstUnixTime, kLastUnixTime);
    const long before = OffsetAt(wall - 86400);
    std::optional<long long> found;
    for (const long offset : {before, OffsetAt(wall), OffsetAt(wall + 86400)}) {
        const long long t = wall - offset;
        if (OffsetAt(t) == offset && (!found || t < *found)) found = t;
    }
    return found ? *found : wall - before;
}

std::time_t ToUnixTime(TDateTime dt) {
    const DateParts p = Decode(dt);
    const long long days = DaysFromCivil(p.year, p.month, p.day);
    const long long wall = days * 86400LL + (p.hour * 60LL + p.minute) * 60 + p.second;
    return static_cast<std::time_t>(InstantOfWallClock(wall));
}

namespace {
std::function<TDateTime()>& SetClockFunction() {
    static std::function<TDateTime()> clock;
    return clock;
}
}  // namespace

void SetClock(std::function<TDateTime()> clock) { SetClockFunction() = std::move(clock); }

TDateTime Now() {
    if (const auto& clock = SetClockFunction()) return clock();
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    return FromUnixTime(std::time_t(ms / 1000), int(ms % 1000));
}

TDateTime Today() { return std::floor(Now()); }

TDateTime NowUtc() {
    if (const auto& clock = SetClockFunction()) return kEpochOffset + double(ToUnixTime(clock())) / 86400;
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return kEpochOffset + static_cast<double>(ms) / 86400000.0;
}

std::string FormatDateTime(const std::string& pic, TDateTime dt) {
    const DateParts p = Decode(dt);
    std::string out;
    bool afterHour = false;  // "m" right after an hour means minutes, as in "hh:mm"
    for (std::size_t i = 0; i < pic.size();) {
        const char c = char(std::tolower(static_cast<unsigned char>(pic[i])));
        std::size_t run = 1;
        while (i + run < pic.size() && std::tolower(static_cast<unsigned char>(pic[i + run])) == c) ++run;
        switch (c) {
        case 'y': out += run >= 3 ? Pad(p.year, 4) : Pad(p.year % 100, 2); break;
        case 'm': out += Pad(afterHour ? p.minute : p.month, run >= 2 ? 2 : 1); break;
        case 'd': out += Pad(p.day, run >= 2 ? 2 : 1); break;
        case 'h': out += Pad(p.hour, run >= 2 ? 2 : 1); break;
        case 'n': out += Pad(p.minute, run >= 2 ? 2 : 1); break;
        case 's': out += Pad(p.second, run >= 2 ? 2 : 1); break;
        case 'z': out += Pad(p.msec, run >= 3 ? 3 : 1); break;
        default: out.append(pic, i, run); break;
        }
        if (c == 'h') afterHour = true;
        else if (std::isalpha(static_cast<unsigned char>(c))) afterHour = false;
        i += run;
    }
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("dd.mm.yyyy", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("hh:nn:ss", dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("dd.mm.yyyy hh:nn:ss", dt); }

std::string DateTimeText(TDateTime dt) { return DateTimeText(dt, "dd.mm.yyyy", "hh:nn:ss"); }

std::string DateTimeText(TDateTime dt, const std::string& datePicture, const std::string& timePicture) {
    const DateParts p = Decode(dt);
    const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0;
    if (std::fabs(dt) < 1.0 && !midnight) return FormatDateTime(timePicture, dt);
    if (midnight) return FormatDateTime(datePicture, dt);
    return FormatDateTime(datePicture + " " + timePicture, dt);
}

bool TryStrToDate(const std::string& text, TDateTime& out) {
    static const std::regex re(R"(\s*(\d{1,2})\.(\d{1,2})\.(\d{4})\s*)");
    std::smatch m;
    if (!std::regex_match(text, m, re)) return false;
    const int d = std::stoi(m[1]), mo = std::stoi(m[2]), y = std::stoi(m[3]);
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return false;
    out = EncodeDate(y, mo, d);
    return true;
}

}  // namespace platform
