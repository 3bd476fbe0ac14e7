// The value of a numeric field of the table as a Real6.
#pragma once

#include <array>
#include <string_view>

#include "constants/real6.h"

// Entry q (0 to 9) is the Real6 nearest to 10^(4q): 10^0, 10^4, ... 10^36.
// Entries 0 to 4 are exact.
constexpr std::array<Real6, 10> PowersOfTen{{
    {0x81, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x8E, 0x00, 0x00, 0x00, 0x40, 0x1C},
    {0x9B, 0x00, 0x00, 0x20, 0xBC, 0x3E},
    {0xA8, 0x00, 0x10, 0xA5, 0xD4, 0x68},
    {0xB6, 0x04, 0xBF, 0xC9, 0x1B, 0x0E},
    {0xC3, 0xAC, 0xC5, 0xEB, 0x78, 0x2D},
    {0xD0, 0xCD, 0xCE, 0x1B, 0xC2, 0x53},
    {0xDE, 0xF9, 0x78, 0x39, 0x3F, 0x01},
    {0xEB, 0x2B, 0xA8, 0xAD, 0xC5, 0x1D},
    {0xF8, 0xC9, 0x7B, 0xCE, 0x97, 0x40},
}};

// The number written in the 9 characters of a numeric field; zero (six
// bytes 00h) for a text that is not a valid number, is out of range or
// rounds below the smallest Real6. Never fails and never allocates.
//
// A valid text is: blanks (20h only), an optional "+" or "-", integer
// digits, an optional "." with fraction digits (at least one digit or the
// point), an optional exponent ("E" or "e", an optional sign, then decimal
// digits or "$" and hexadecimal digits, from -63 to 63), and nothing after
// it. With N the integer of all the digits and k the exponent less the
// number of fraction digits, the result is N x 10^k rounded to the
// nearest Real6 for |k| up to 17, and otherwise the result of scaling by
// PowersOfTen in rounded steps: below 10^-36 a division by entry 9 first,
// then a power of ten made of entry |k| div 4 and up to three products with
// ten. A zero never has the sign bit.
Real6 ParseConstant(std::string_view text);

// How ParseConstant took a text: a valid number (whose value may have
// rounded to zero below the smallest Real6), no valid number at all, or a
// valid number whose value lies out of the range of a Real6. ParseConstant
// gives zero for the last two alike; a table checker tells them apart.
enum class ConstantReading { Number, NoNumber, OutOfRange };

struct ReadConstantResult {
  ConstantReading reading = ConstantReading::NoNumber;
  Real6 value = Real6Zero;  // what ParseConstant gives
};

// ParseConstant with the reason of a zero. Never fails, never allocates.
ReadConstantResult ReadConstant(std::string_view text);
