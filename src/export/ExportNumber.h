#pragma once
// The fast path of the export's number rule: most exported numbers take it,
// so it is inline for the writer's cells.
#include <bit>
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
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// A number of tenths below 10^8 as "whole<separator>digit", the whole part
// without leading zeros. The last two digits come from the pair table around
// the separator; values of a body analysis have at most two more.
inline char* WriteTenths(char* p, std::uint32_t tenths, char separator) {
    if (tenths >= 10000) {
        p = std::to_chars(p, p + 6, tenths / 100).ptr;
    } else if (tenths >= 1000) {
        std::memcpy(p, kDigitPairs + 2 * (tenths / 100), 2);
        p += 2;
    } else if (tenths >= 100) {
        *p++ = char('0' + tenths / 100);
    }
    const char* last = kDigitPairs + 2 * (tenths % 100);
    p[0] = last[0];
    p[1] = separator;
    p[2] = last[1];
    return p + 3;
}

// The bits of a binary floating-point type that the rounding below reads.
template <class T>
struct ExportFloatBits;
template <>
struct ExportFloatBits<float> {
    using Word = std::uint32_t;
    static constexpr int MantissaBits = 23, Bias = 127;
};
template <>
struct ExportFloatBits<double> {
    using Word = std::uint64_t;
    static constexpr int MantissaBits = 52, Bias = 1023;
};

// The nearest tenth of a fast number's magnitude, a tie going away from zero.
// The tie is the decimal w + 0.5 tenths as the value's own type holds it, so
// that a float 72.45 (a little below 72.45) counts as the tie the user typed.
// Worked out exactly in integers from the value's bits, without a division or
// a branch on the rounding: with the magnitude m / 2^k and 10m = w 2^k + r,
// the tie lies (2^k - 2r) / (20 2^k) above the value, and it rounds to the
// value or below while that is under half a step of the value (10 / (20 2^k)):
// when r is at most 4 short of 2^(k-1). (Exactly half a step cannot occur:
// a tie that is a binary fraction is a quarter, which the type holds.)
template <class T>
inline std::uint32_t RoundedTenths(T value) {
    using Bits = ExportFloatBits<T>;
    const auto bits = std::bit_cast<typename Bits::Word>(value);
    const int exponent = int(bits >> Bits::MantissaBits) & (2 * Bits::Bias + 1);
    const std::uint64_t fraction = bits & ((typename Bits::Word(1) << Bits::MantissaBits) - 1);
    const int k = Bits::Bias + Bits::MantissaBits - exponent;  // at least 7 for a fast number
    if (k >= 64) return 0;  // zero, or below 0.0005: 10m stays far below 2^(k-1)
    const std::uint64_t m = fraction | (std::uint64_t(1) << Bits::MantissaBits);
    const std::uint64_t tenM = 10 * m;
    const std::uint64_t rest = tenM & ((std::uint64_t(1) << k) - 1);
    const std::uint32_t up = rest + 4 >= std::uint64_t(1) << (k - 1);
    return std::uint32_t(tenM >> k) + up;
}

// Only for a fast number; returns the end of what was written at p.
template <class T>
inline char* WriteFastNumber(char* p, T value, char separator) {
    const std::uint32_t tenths = RoundedTenths(value);
    if (value < 0 && tenths != 0) *p++ = '-';
    return WriteTenths(p, tenths, separator);
}
