/*
 * Writes preview frames as 8-bit grey BMP files for diagnosis. initBitmapHeader builds the
 * 1078-byte header from the settled frame size and keeps it in gHeader. storeBitmapImage later
 * reads the width and height back out of that header, so each dump takes the size of the last
 * header built, not a size passed in. Rows are written bottom-up, each padded with zeros to a
 * multiple of four bytes, and a file that could not be written whole is removed.
 */
#undef LOG_TAG
#define LOG_TAG "CV-SE_HAL-Cam"

#include "frame_dump.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <android-base/file.h>
#include <android-base/unique_fd.h>
#include <log/log.h>

#include "camera_context.h"
#include "cv/device_root.h"

namespace imagerport {

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint16_t kBitsPerPixel = 8;
constexpr uint32_t kPaletteEntries = 256;

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

int32_t get32(const uint8_t* p) {
    // Reads back, little-endian, a value that put32 wrote.
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Built at every successful camera open; read by the frame path.
BitmapHeader gHeader{};

} // namespace

int bitmapRowPad(int32_t width) {
    // Pads to the next multiple of four: width 10 gives (4-2)%4 = 2, width 12 gives 0.
    return (4 - width % 4) % 4;
}

BitmapHeader buildBitmapHeader(int32_t width, int32_t height) {
    BitmapHeader h{};
    // Padded rows times height: width 10 and height 3 give 12*3 = 36 bytes, so the file size
    // written next is 1078+36 = 1114.
    const uint32_t imageSize =
            static_cast<uint32_t>(width + bitmapRowPad(width)) * static_cast<uint32_t>(height);
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], static_cast<uint32_t>(kBitmapHeaderSize) + imageSize);
    // Pixel data starts right after the header and palette, at byte 1078.
    put32(&h[10], static_cast<uint32_t>(kBitmapHeaderSize));
    put32(&h[14], kInfoHeaderSize);
    put32(&h[18], static_cast<uint32_t>(width));
    put32(&h[22], static_cast<uint32_t>(height));
    put16(&h[26], 1);
    put16(&h[28], kBitsPerPixel);
    put32(&h[34], imageSize);
    put32(&h[46], kPaletteEntries);
    put32(&h[50], kPaletteEntries);
    // The palette follows the 14-byte file header and the 40-byte info header; each entry sets
    // blue, green and red to its index and leaves the fourth byte 0, so pixel value i shows as
    // grey level i.
    for (uint32_t i = 0; i < kPaletteEntries; ++i) {
        uint8_t* entry = &h[54 + 4 * i];
        entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
    }
    return h;
}

} // namespace imagerport

bool CameraContext::initBitmapHeader() {
    imagerport::gHeader = imagerport::buildBitmapHeader(sWidth, sHeight);
    return true;
}

void CameraContext::storeBitmapImage(const char* buffer, const char* name, int number) {
    ALOGI("Start Store of %d BMP File", number);
    char digits[16];
    snprintf(digits, sizeof(digits), "%03d", number);
    const std::string path = std::string("/tmp/Frame_") + name + "_" + digits + ".bmp";
    ALOGI("%s Opening %s", "storeBitmapImage", path.c_str());
    const std::string file = cv::devicePath(path.c_str());
    android::base::unique_fd fd(open(
            file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd < 0) {
        ALOGE("%s:: FAILURE to Store Image File", "storeBitmapImage");
        return;
    }
    const imagerport::BitmapHeader& header = imagerport::gHeader;
    // The size comes from the stored header, so buffer must hold at least width*height bytes at
    // the size of the last header built.
    const int32_t width = imagerport::get32(&header[18]);
    const int32_t height = imagerport::get32(&header[22]);
    std::vector<char> image(header.begin(), header.end());
    // With no header built yet the size reads 0, and only the all-zero header is written.
    if (width > 0 && height > 0) {
        const size_t stride = static_cast<size_t>(width) + imagerport::bitmapRowPad(width);
        image.reserve(image.size() + stride * static_cast<size_t>(height));
        // BMP rows run bottom-up, so the last frame row is written first, each row followed by its
        // padding zeros.
        for (int32_t row = height - 1; row >= 0; --row) {
            const char* line = buffer + static_cast<size_t>(row) * static_cast<size_t>(width);
            image.insert(image.end(), line, line + width);
            image.resize(image.size() + stride - static_cast<size_t>(width), 0);
        }
    }
    // A cut file would pass for a whole one.
    if (!android::base::WriteFully(fd.get(), image.data(), image.size()) ||
        close(fd.release()) != 0) {
        ALOGE("%s:: FAILURE to Store Image File", "storeBitmapImage");
        unlink(file.c_str());
    }
}
