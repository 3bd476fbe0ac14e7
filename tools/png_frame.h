// A printed page as a PNG image, all but the compression: one pixel per
// dot, 1 bit of grey per pixel, black (0) where a dot is printed, and the
// printer's resolution in its pHYs chunk (dots per metre, rounded), so that
// a viewer prints the page at its true size: pcxdot's 80 dots per inch
// across and 72 down, pcxlaser's 150 both ways. The rows go out
// unfiltered. printpreview compresses them with zlib (tools/png_image.h);
// the page, which has no zlib, with the browser's own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/print_preview.h"

// The image data before compression: each row after PNG's filter byte
// (none), every bit turned over, since PNG's grey 0 is black where the
// page's set bit is a printed dot.
std::vector<std::uint8_t> PngRows(const PrintedPage& page);

// The PNG file of `page` whose image data is `compressed`, the zlib stream
// of PngRows(page).
std::vector<std::uint8_t> PngAround(const PrintedPage& page,
                                    std::span<const std::uint8_t> compressed);
