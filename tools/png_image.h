// The printed page as a PNG image, for viewers that open no PBM (those of
// Windows among them).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/print_preview.h"

// The page as a PNG image: one pixel per dot, 1 bit of grey per pixel,
// black (0) where a dot is printed, and the printer's resolution in its
// pHYs chunk (dots per metre, rounded), so that a viewer prints the page at
// its true size: pcxdot's 80 dots per inch across and 72 down, pcxlaser's
// 150 both ways. The rows are compressed by zlib, unfiltered. Empty when
// zlib fails (it fails only when memory runs out).
std::vector<std::uint8_t> PngImage(const PrintedPage& page);
