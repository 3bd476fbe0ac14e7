/*
 * Reads number texts into a sign, decimal digits and a power of ten, with no binary floating point
 * on the way, and writes such values as the fixed-width field. ParseDecimal eats the text from the
 * left, part by part, and accepts it only when nothing remains. It ends with Normalise, so equal
 * numbers get equal digits and exponents, on which SameValue relies. FieldNumberText works on a
 * copy, rounds it twice with RoundTo and then pads it.
 */
#include "sheet/decimal.h"

#include <cstddef>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits (with groups of three after `group` when it is not 0) at `text`;
// how many characters they take, 0 for none or badly grouped ones.
std::size_t IntegerPart(std::string_view text, char group, std::string& digits) {
  // Digits read before a refusal stay in `digits`. ParseDecimal uses that to tell bad grouping
  // from a text that starts with the decimal mark.
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) digits += text[i++];
  if (i == 0 || group == 0 || i >= text.size() || text[i] != group) return i;
  // Grouped digits: one to three, the first of them not 0, then groups of
  // three.
  if (i > 3 || digits.front() == '0') return 0;
  while (i < text.size() && text[i] == group) {
    for (std::size_t k = 1; k <= 3; ++k) {
      if (i + k >= text.size() || !IsDigit(text[i + k])) return 0;
      digits += text[i + k];
    }
    i += 4;
    // A fourth digit breaks the group, as in "1,2345".
    if (i < text.size() && IsDigit(text[i])) return 0;
  }
  return i;
}

// Rounds digits x 10^exponent to keep `keep` digits from the left (halves
// away from zero); keep 0 or less gives zero or one unit of the first kept
// place.
void RoundTo(Decimal& d, long keep) {
  if (keep >= static_cast<long>(d.digits.size())) return;
  // The value is under a tenth of the last kept place, so it becomes zero. The exponent is left
  // alone: test for empty digits before using it.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  // With keep 0 the first digit decides: 0.0005 is 5 x 10^-4, rounds up with nothing kept, and
  // becomes 1 x 10^-3.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.exponent += static_cast<int>(d.digits.size()) - static_cast<int>(keep);
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      // Every kept digit was 9 and is now 0, so the carry needs a new place: 999 becomes 1000,
      // then 1 with the exponent raised by 3.
      d.digits.insert(d.digits.begin(), '1');
    } else {
      ++d.digits[i - 1];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
}

void Normalise(Decimal& d) {
  std::size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  // Dropping leading zeros leaves the exponent as it is, since it counts from the last digit.
  d.digits.erase(0, lead);
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  if (d.digits.empty()) d.exponent = 0;
}

}  // namespace

std::optional<Decimal> ParseDecimal(std::string_view text, DecimalMark mark) {
  text = Trimmed(text);
  const char point = mark == DecimalMark::Point ? '.' : ',';
  const char group = mark == DecimalMark::Point ? ',' : '.';
  Decimal d;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    d.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t integer = IntegerPart(text, group, d.digits);
  if (integer == 0 && !d.digits.empty()) return std::nullopt;  // badly grouped
  text.remove_prefix(integer);
  bool fraction = false;
  if (!text.empty() && text.front() == point) {
    text.remove_prefix(1);
    while (!text.empty() && IsDigit(text.front())) {
      d.digits += text.front();
      --d.exponent;
      fraction = true;
      text.remove_prefix(1);
    }
  }
  // One side of the mark may lack digits, so "5." and ".5" are read, but a lone mark is not.
  if (integer == 0 && !fraction) return std::nullopt;
  if (!text.empty() && (text.front() == 'E' || text.front() == 'e')) {
    text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    int exponent = 0;
    std::size_t count = 0;
    // A fifth exponent digit stays in the text and is refused below as a remainder, which also
    // keeps the exponent small enough for int.
    while (!text.empty() && IsDigit(text.front()) && count < 4) {
      exponent = exponent * 10 + (text.front() - '0');
      text.remove_prefix(1);
      ++count;
    }
    if (count == 0) return std::nullopt;
    d.exponent += negative ? -exponent : exponent;
  }
  if (!text.empty()) return std::nullopt;
  Normalise(d);
  return d;
}

bool SameValue(const Decimal& a, const Decimal& b) {
  // Zero has no digits but may keep its sign, so -0 and 0 count as equal here.
  if (a.digits.empty() || b.digits.empty()) return a.digits.empty() && b.digits.empty();
  return a.negative == b.negative && a.digits == b.digits && a.exponent == b.exponent;
}

std::optional<std::string> FieldNumberText(const Decimal& value) {
  Decimal d = value;
  Normalise(d);
  // The order of the two roundings shows: 1.2344999999999999 first becomes 1.2345 and then 1.235,
  // where a single rounding would give 1.234.
  RoundTo(d, 15);
  // Three decimals: keep the digits down to the place 10^-3.
  const long places = static_cast<long>(d.digits.size()) + d.exponent + 3;
  RoundTo(d, places);
  if (d.digits.empty()) return std::string(EmptyNumberText);
  // The value in thousandths, as digits.
  std::string thousandths = d.digits + std::string(static_cast<std::size_t>(d.exponent + 3), '0');
  // At least four digits leave one before the point: "1" becomes "0001" and then "0.001".
  if (thousandths.size() < 4) thousandths.insert(0, 4 - thousandths.size(), '0');
  std::string text = (d.negative ? "-" : "") + thousandths.substr(0, thousandths.size() - 3) +
                     "." + thousandths.substr(thousandths.size() - 3);
  if (text.size() > 9) return std::nullopt;
  return std::string(9 - text.size(), ' ') + text;
}
