// Numbers of a sheet as decimal texts, read exactly, and the 9 characters
// with 3 decimals that a numeric field of the table holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class DecimalMark { Point, Comma };

// digits x 10^exponent, with the sign; digits without leading zeros, empty
// for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The number that `text` writes with the decimal mark `mark`: blanks
// around it, a sign, integer digits (in groups of three divided by the
// other mark, or none), the mark and fraction digits, an exponent (E or e,
// a sign, up to four digits). nullopt for any other text.
std::optional<Decimal> ParseDecimal(std::string_view text, DecimalMark mark);

// Whether two readings are the same number.
bool SameValue(const Decimal& a, const Decimal& b);

// The field text of a value as a sheet shows it with three decimals: first
// rounded to the 15 significant digits that a spreadsheet keeps, then to
// three decimals (halves away from zero), right-aligned in 9 characters,
// "    0.000" for zero of either sign. nullopt when it does not fit in 9
// characters (below -9999.9995 or from 99999.9995 on).
std::optional<std::string> FieldNumberText(const Decimal& value);

// The field of an empty number cell.
inline constexpr std::string_view EmptyNumberText = "    0.000";

// The largest and smallest numbers that the field holds.
inline constexpr double LargestFieldNumber = 99999.999;
inline constexpr double SmallestFieldNumber = -9999.999;
