// The ESC/P that pcxdot sends and the print preview reads back: one header
// for both, so that the program and the preview cannot drift apart.
//
// The stream: PrinterSetUp, then per band BandCommandStart, the dot count
// n (low byte first), n data bytes (one per dot column, bit 7 the top pin)
// and BandLineEnd, then PrinterReset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The printed dots: 80 to the inch across (the bit-image mode of
// BandCommandStart), 72 down (one pin row each).
inline constexpr int EscPDotsPerInchAcross = 80;
inline constexpr int EscPDotsPerInchDown = 72;

// A band is one pass of the head: eight pins, eight dot rows.
inline constexpr std::size_t BandPins = 8;
// The widest band: 80 bytes of image row, eight dots each, so 8 inches.
inline constexpr std::size_t WidestBandBytes = 80;
inline constexpr std::size_t WidestBandDots = 8 * WidestBandBytes;
static_assert(WidestBandDots == 8 * EscPDotsPerInchAcross,
              "the widest band is eight inches");

// ESC @ (initialise), then ESC A 8 (line spacing 8/72 inch): each band
// moves the paper by its own height.
inline constexpr std::array<std::uint8_t, 5> PrinterSetUp{0x1B, 0x40, 0x1B,
                                                          0x41, 0x08};
// ESC A n spaces lines by n/72 inch.
inline constexpr int LineSpacingUnitsPerInch = 72;
static_assert(PrinterSetUp[4] * EscPDotsPerInchDown ==
                  BandPins * LineSpacingUnitsPerInch,
              "the line spacing is the height of a band");

// ESC * 4: a bit image in mode 4, 80 dots per inch; the dot count follows.
inline constexpr std::array<std::uint8_t, 3> BandCommandStart{0x1B, 0x2A,
                                                              0x04};

// The dots per inch across of the bit-image modes m of ESC * m (0 single
// density, 1 and 2 double, 3 quadruple, 4 and 6 the screen densities, 5
// the plotter's); 0 for any other m.
constexpr int BitImageDotsPerInch(std::uint8_t mode) {
  constexpr std::array<int, 7> DotsPerInch{60, 120, 120, 240, 80, 72, 90};
  return mode < DotsPerInch.size() ? DotsPerInch[mode] : 0;
}
static_assert(BitImageDotsPerInch(BandCommandStart[2]) == EscPDotsPerInchAcross,
              "the band's mode prints the resolution across");
// The dot count, low byte first, ends the command.
inline constexpr std::size_t BandCommandSize = BandCommandStart.size() + 2;

// CR LF after a band's data: the head returns and the paper moves on.
inline constexpr std::array<std::uint8_t, 2> BandLineEnd{0x0D, 0x0A};

// ESC @ after the last band; no form feed, the page stays in.
inline constexpr std::array<std::uint8_t, 2> PrinterReset{0x1B, 0x40};
static_assert(PrinterReset[0] == PrinterSetUp[0] &&
                  PrinterReset[1] == PrinterSetUp[1],
              "the reset is the set-up's initialise");
