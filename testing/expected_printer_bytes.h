// The bytes that each printer is expected to get, and its resolution, for
// every test that holds a print or a page to them. They are written out
// here once, apart from the programs' own constants (pcxdot/esc_p.h,
// pcxlaser/pcl.h), so that a change there that was not meant still fails
// the tests; a change that is meant (pcxlaser at another resolution) is
// made there and here, and nowhere else.
//
// Each string is one line in octal escapes, which C++, printf(1) and
// Python read alike: the shell tests take them from this file with
// expected_bytes (testing/e2e.sh), tools/preview_image_test.py by name.
#pragma once

#include <cstdint>
#include <string>

namespace ExpectedPrint {

// pcxdot: ESC @ (initialise) and ESC A 8 (line spacing 8/72 inch) first,
// ESC @ last.
inline const std::string EscPSetUp = "\033@\033A\010";
inline const std::string EscPReset = "\033@";
// 80 dots per inch across, 72 down; in dots per metre, as a PNG holds them.
inline constexpr int EscPDotsPerInchAcross = 80;
inline constexpr int EscPDotsPerInchDown = 72;
inline constexpr std::uint32_t EscPDotsPerMetreAcross = 3150;
inline constexpr std::uint32_t EscPDotsPerMetreDown = 2835;

// pcxlaser: ESC * t 150 R (150 dots per inch) and ESC * r A (raster on)
// first, ESC * r B (raster off) and a form feed last.
inline const std::string PclRasterStart = "\033*t150R\033*rA";
inline const std::string PclRasterEnd = "\033*rB\014";
inline constexpr int PclDotsPerInch = 150;
inline constexpr std::uint32_t PclDotsPerMetre = 5906;
// A raster start at a resolution that pcxlaser never sends.
inline const std::string PclForeignRasterStart = "\033*t75R\033*rA";

}  // namespace ExpectedPrint
