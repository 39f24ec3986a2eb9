/*
 * Writes doubles and integers as exact decimal text into a char buffer that is filled from its end
 * backwards. Each writer returns the new start of the text. A double is split into mantissa ×
 * 2^exponent. Whole numbers are written exactly, using 128-bit arithmetic or base-10^9 long
 * division. Fractions are scaled by 10^12, rounded half away from zero and trimmed of trailing
 * zeros. The append functions wrap this with stack buffers and copy the result once as Latin-1.
 */
#include "DecimalText.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vx::grammar::Internal {

namespace {

using u128 = unsigned __int128;

// The value × 10^12 equals mantissa × 5^12 × 2^(exponent+12). Multiplying by FivePow12 and then
// shifting right by -exponent-12 therefore gives the scaled value.
constexpr int Decimals = 12;
constexpr quint64 DecimalScale = 1000000000000ull; // 10^12
constexpr quint64 FivePow12 = 244140625ull;        // 10^12 / 2^12
// The longest text: 309 digits of the largest double and a sign.
constexpr int MaxText = 330;

// The do-loop writes at least one digit, so 0 becomes "0".
char* digitsOf(char* end, quint64 v) {
    do {
        *--end = char('0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

// \a v in exactly \a count digits, leading zeros included.
char* fixedDigits(char* end, quint64 v, int count) {
    // Pads with leading zeros. Used for every chunk below the top one, where a short chunk would
    // otherwise lose its zeros.
    for (int i = 0; i < count; ++i) {
        *--end = char('0' + v % 10);
        v /= 10;
    }
    return end;
}

char* digitsOf(char* end, u128 v) {
    // 10^19 is the largest power of ten below 2^64, so each remainder fits a quint64. Lower chunks
    // take 19 fixed digits; the top chunk gets only its own digits.
    constexpr quint64 Chunk = 10000000000000000000ull; // 10^19
    while (v >= Chunk) {
        end = fixedDigits(end, quint64(v % Chunk), 19);
        v /= Chunk;
    }
    return digitsOf(end, quint64(v));
}

// The whole number \a mantissa * 2^\a exponent, beyond 128 bits, by long division in base 10^9.
char* bigDigits(char* end, quint64 mantissa, int exponent) {
    // The 53-bit mantissa, shifted by less than 32, fits 85 bits, which is three 32-bit limbs
    // placed from limb exponent/32. For exponent 100 that means six limbs, a shift of 4, and limbs
    // 3 to 5 filled.
    std::vector<quint32> limbs(size_t(exponent / 32 + 3), 0);
    const u128 shifted = u128(mantissa) << (exponent % 32);
    for (int i = 0; i < 3; ++i)
        limbs[size_t(exponent / 32 + i)] = quint32(shifted >> (32 * i));
    size_t top = limbs.size();
    while (top > 0 && limbs[top - 1] == 0)
        --top;
    // Each pass divides the whole number by 10^9 from the top limb down. The remainder is below
    // 2^30, so rest<<32 plus a limb still fits 64 bits.
    while (top > 0) {
        quint64 rest = 0;
        for (size_t i = top; i-- > 0;) {
            const quint64 current = rest << 32 | limbs[i];
            limbs[i] = quint32(current / 1000000000u);
            rest = current % 1000000000u;
        }
        while (top > 0 && limbs[top - 1] == 0)
            --top;
        // A remainder is padded to nine digits unless it is the top group, i.e. the quotient has
        // become zero.
        end = top > 0 ? fixedDigits(end, rest, 9) : digitsOf(end, rest);
    }
    return end;
}

} // namespace

char* DecimalText::writeDouble(char* end, double value) {
    if (std::isnan(value)) {
        std::memcpy(end - 3, "nan", 3);
        return end - 3;
    }
    if (std::isinf(value)) {
        char* start = end - 3;
        std::memcpy(start, "inf", 3);
        if (value < 0)
            *--start = '-';
        return start;
    }
    // value = mantissa * 2^exponent, exactly.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // IEEE binary64 layout: sign bit, 11 exponent bits, 52 fraction bits. For 1.0, biased is 1023
    // and the mantissa is 2^52, which gives exponent -52.
    const bool negative = bits >> 63;
    const int biased = int(bits >> 52 & 0x7ff);
    quint64 mantissa = bits & ((quint64(1) << 52) - 1);
    int exponent = -1074;
    // A biased exponent of 0 means a subnormal: there is no implicit leading bit and the exponent
    // stays at -1074.
    if (biased != 0) {
        mantissa |= quint64(1) << 52;
        exponent = biased - 1075;
    }
    char* start = end;
    // The mantissa is below 2^53, so shifts up to 74 stay below 2^127 and fit u128; larger
    // exponents need the limb division.
    if (exponent >= 0) {
        // A whole number: no decimals to write.
        start =
            exponent <= 74 ? digitsOf(end, u128(mantissa) << exponent) : bigDigits(end, mantissa, exponent);
    } else {
        // Rounded to 12 decimals: mantissa * 10^12 / 2^-exponent, halves away from zero.
        const u128 scaled = u128(mantissa) * FivePow12; // below 2^81
        // When shift ≤ 0 (exponents -12 to -1) the scaled value is exact. When shift ≥ 82, scaled
        // (below 2^81) is smaller than half a unit, so the result stays 0.
        const int shift = -exponent - Decimals;
        u128 rounded = 0;
        // Example 0.5: mantissa 2^52, exponent -53, shift 41, which gives 5×10^11 and the text
        // "0.5" after trimming.
        if (shift <= 0) {
            rounded = scaled << -shift;
        } else if (shift < 82) {
            rounded = scaled >> shift;
            if ((scaled >> (shift - 1) & 1) != 0)
                ++rounded;
        }
        // Any value that rounds to zero, including -0.0 and -1e-13, returns "0" without a sign.
        if (rounded == 0) {
            *--end = '0';
            return end;
        }
        // Most values fit 64 bits, whose division is much cheaper.
        const bool narrow = rounded >> 64 == 0;
        // A rounded value that fits 64 bits is divided in 64 bits; only larger ones use the
        // 128-bit division.
        quint64 fraction = narrow ? quint64(rounded) % DecimalScale : quint64(rounded % DecimalScale);
        const u128 whole = narrow ? u128(quint64(rounded) / DecimalScale) : rounded / DecimalScale;
        // count keeps the leading zeros of the fraction: 0.05 gives 50000000000, which is trimmed
        // to 5 with count 2 and written as "05".
        if (fraction != 0) {
            int count = Decimals;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --count;
            }
            end = fixedDigits(end, fraction, count);
            *--end = '.';
        }
        // The whole part is written even when it is 0, so fractions get a leading "0".
        start = whole >> 64 == 0 ? digitsOf(end, quint64(whole)) : digitsOf(end, whole);
    }
    if (negative)
        *--start = '-';
    return start;
}

void DecimalText::appendDouble(QString& out, double value) {
    char text[MaxText];
    char* const end = text + MaxText;
    const char* start = writeDouble(end, value);
    out.append(QLatin1String(start, int(end - start)));
}

void DecimalText::appendInteger(QString& out, qint64 value) {
    char text[24];
    char* const end = text + sizeof text;
    // Negating in unsigned arithmetic gives the magnitude even for the smallest qint64; 20 digits
    // and a sign fit the 24 chars.
    char* start = digitsOf(end, value < 0 ? 0 - quint64(value) : quint64(value));
    if (value < 0)
        *--start = '-';
    out.append(QLatin1String(start, int(end - start)));
}

QString DecimalText::ofDouble(double value) {
    QString text;
    appendDouble(text, value);
    return text;
}

} // namespace vx::grammar::Internal
