// The printed page as a PNG image, for viewers that open no PBM (those of
// Windows among them).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/png_frame.h"
#include "tools/print_preview.h"

// The page as a PNG image (tools/png_frame.h), the rows compressed by zlib
// at its best compression. Empty when zlib fails (it fails only when memory
// runs out).
std::vector<std::uint8_t> PngImage(const PrintedPage& page);
