#include "sheet/decimal.h"

#include <gtest/gtest.h>

// How a number's text reads with either mark: grouping only in threes after
// a first group of one to three digits not starting with 0; exponents; the
// texts that are no number.
TEST(Decimal, ReadsEitherMark) {
  constexpr struct {
    const char* text;
    const char* point;  // the value as digits and exponent, "" for none
    const char* comma;
  } Cases[] = {
      {"8.720", "872e-2", "872e1"},
      {"8,720", "872e1", "872e-2"},
      {"0.500", "5e-1", ""},
      {"1234.500", "12345e-1", ""},
      {"1.234.567,5", "", "12345675e-1"},
      {"1,234,567.5", "12345675e-1", ""},
      {"-17100.50", "-171005e-1", ""},
      {" 42 ", "42e0", "42e0"},
      {"+.5", "5e-1", ""},
      {"1E-3", "1e-3", "1e-3"},
      {"8.7200000000000006", "87200000000000006e-16", ""},
      {"0", "0e0", "0e0"},
      {"-0.000", "0e0", ""},
      {"n.d.", "", ""},
      {"", "", ""},
      {"1.2.3", "", ""},
      {"12,34", "", "1234e-2"},
      {"1e", "", ""},
      {"--1", "", ""},
      {"1 000", "", ""},
  };
  const auto shown = [](const std::optional<Decimal>& d) {
    if (!d) return std::string();
    if (d->digits.empty()) return std::string("0e0");
    return (d->negative ? "-" : "") + d->digits + "e" + std::to_string(d->exponent);
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(ParseDecimal(c.text, DecimalMark::Point)), c.point);
    EXPECT_EQ(shown(ParseDecimal(c.text, DecimalMark::Comma)), c.comma);
  }
}

// The field's 9 characters: a spreadsheet's 15 digits first, then three
// decimals, halves away from zero; the edges of what 9 characters hold.
TEST(Decimal, FieldTextAsTheSheetShowsIt) {
  constexpr struct {
    const char* value;
    const char* field;  // "" where it does not fit
  } Cases[] = {
      {"8.72", "    8.720"},
      {"8.7200000000000006", "    8.720"},
      {"1.2344999999999999", "    1.235"},
      {"1.2344", "    1.234"},
      {"0.0005", "    0.001"},
      {"-0.0005", "   -0.001"},
      {"-0.0004", "    0.000"},
      {"-0", "    0.000"},
      {"99999.999", "99999.999"},
      {"99999.9994", "99999.999"},
      {"99999.9995", ""},
      {"-9999.999", "-9999.999"},
      {"-9999.9995", ""},
      {"-17100.500", ""},
      {"1E3", " 1000.000"},
      {"1E-300", "    0.000"},
      {"1E300", ""},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.value);
    const auto d = ParseDecimal(c.value, DecimalMark::Point);
    ASSERT_TRUE(d);
    EXPECT_EQ(FieldNumberText(*d).value_or(""), c.field);
  }
}
