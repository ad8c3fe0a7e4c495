#pragma once
// The fast path of the export's number rule: most exported numbers take it,
// so it is inline for the writer's cells.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Exports are mostly numbers of this size: their ulp is far below 0.05, so no
// shorter decimal can sit between a value and its nearest tenth.
template <class T>
bool IsFastNumber(T value) {
    return std::fabs(value) < T(131072);
}

// The room a fast number needs: sign, six digits, separator, one digit.
constexpr std::size_t kFastNumberBytes = 9;

// "00" to "99".
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// A number of tenths below 10^7 as "whole<separator>digit", the whole part
// without leading zeros. Values of a body analysis have at most four digits:
// those are written from the pair table, without a loop.
inline char* WriteTenths(char* p, std::uint32_t tenths, char separator) {
    if (tenths >= 10000) {
        p = std::to_chars(p, p + 6, tenths / 10).ptr;
    } else if (tenths >= 1000) {
        std::memcpy(p, kDigitPairs + 2 * (tenths / 100), 2);
        p[2] = char('0' + tenths / 10 % 10);
        p += 3;
    } else if (tenths >= 100) {
        std::memcpy(p, kDigitPairs + 2 * (tenths / 10), 2);
        p += 2;
    } else {
        *p++ = char('0' + tenths / 10);
    }
    p[0] = separator;
    p[1] = char('0' + tenths % 10);
    return p + 2;
}

// The nearest tenth, a tie going away from zero. The tie is the decimal
// k + 0.5 tenths as the value's own type holds it, so that a float 72.45 (a
// little below 72.45) counts as the tie the user typed. Only for a fast number;
// returns the end of what was written at p.
template <class T>
char* WriteFastNumber(char* p, T value, char separator) {
    const T magnitude = std::fabs(value);
    // Cut, the same as the floor for a magnitude, without a library call.
    const double whole = static_cast<double>(static_cast<std::int64_t>(static_cast<double>(magnitude) * 10.0));
    const T tie = static_cast<T>(whole + 0.5) / T(10);
    const auto tenths = static_cast<std::uint32_t>(whole) + (magnitude >= tie ? 1u : 0u);
    if (value < 0 && tenths != 0) *p++ = '-';
    return WriteTenths(p, tenths, separator);
}
