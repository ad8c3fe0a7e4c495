#pragma once
// Points in time as the records and the database keep them: a double counting
// days since 30 December 1899 in local time, the fraction being the time of day.
#include <ctime>
#include <functional>
#include <string>

namespace platform {

using TDateTime = double;

// Every function here is defined for any argument. Encoding does not check its
// numbers (a day past the month's end counts on into the next month); decoding,
// and everything built on it, clamps to 0001-01-01 00:00:00.000 ..
// 9999-12-31 23:59:59.999 and takes NaN as the origin, 1899-12-30 00:00.
constexpr TDateTime kFirstDate = -693593.0;  // 0001-01-01
constexpr TDateTime kLastDate = 2958465.0;   // 9999-12-31

// True when the value is finite and falls on a day from kFirstDate to kLastDate.
bool IsValidDate(TDateTime dt);

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};
// Rounds to the nearest millisecond, so an encoded time decodes to itself;
// clamps as said above.
DateParts Decode(TDateTime dt);

// The local time now, from the system's clock or the one set below.
TDateTime Now();
TDateTime Today();
// The current instant as a day count in UTC. Unlike the local time it runs on
// evenly when summer time begins or ends, so a difference of two readings is
// the time that really passed.
TDateTime NowUtc();
// Sets the clock Now(), Today() and NowUtc() read, for a test that needs a
// certain day or hour; an empty function gives the system's clock back. Set it
// before other threads read the time.
void SetClock(std::function<TDateTime()> clock);

// Local time of a POSIX time stamp and back; the time zone's own rules for that
// date (daylight saving included) apply. Time stamps beyond the years 1..9999
// are clamped to them.
TDateTime FromUnixTime(std::time_t t, int msec = 0);
// In the hour repeated when summer time ends the earlier instant is taken; in
// the hour skipped when it begins, the offset from before the change.
std::time_t ToUnixTime(TDateTime dt);
// The instant (seconds since 1970 UTC) whose local time is `wall`, a wall-clock
// time counted as seconds since 1970; by the same rule as ToUnixTime, and never
// dependent on what was converted before (as mktime's choice is).
long long InstantOfWallClock(long long wall);

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
// A person's age on a day, in whole years as people count them: the birthday
// counts from its own day, and one born on 29 February turns a year older on
// 1 March in other years. Negative for a day before the birth.
int CompletedYears(TDateTime birth, TDateTime on);

// Formats with the original's picture letters: d dd m mm yy yyyy h hh n nn s ss
// z zzz; any other character is copied. "dd.mm.yyyy" gives "31.12.2024".
std::string FormatDateTime(const std::string& picture, TDateTime dt);
std::string DateToStr(TDateTime dt);      // "dd.mm.yyyy"
std::string TimeToStr(TDateTime dt);      // "hh:nn:ss"
std::string DateTimeToStr(TDateTime dt);  // "dd.mm.yyyy hh:nn:ss"
// Date and time as the lists and views show them: the date alone at midnight,
// the time alone for a value below one day.
std::string DateTimeText(TDateTime dt);
// The same with other pictures for the date and the time (FormatDateTime's letters).
std::string DateTimeText(TDateTime dt, const std::string& datePicture, const std::string& timePicture);
// Reads "d.m.yyyy" (German short date); false when the text is no valid date.
bool TryStrToDate(const std::string& text, TDateTime& out);

}  // namespace platform
