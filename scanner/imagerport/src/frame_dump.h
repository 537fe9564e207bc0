// Frame dumps: 8-bit grey BMP files, rows stored bottom-up and padded to 4 bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

namespace imagerport {

constexpr size_t kBitmapHeaderSize = 1078; // file header, info header, 256-entry grey palette
using BitmapHeader = std::array<uint8_t, kBitmapHeaderSize>;

// Zero bytes after each row of `width` pixels.
int bitmapRowPad(int32_t width);
BitmapHeader buildBitmapHeader(int32_t width, int32_t height);

} // namespace imagerport
