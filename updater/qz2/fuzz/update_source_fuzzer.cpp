// Update images of any content: the hex-text file read whole and checked, and the in-memory
// image, each cut into frames. First byte: which source; the rest is the image.
#include <stdint.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "cvtest/fuzz.h"
#include "low_level_access.h"
#include "update_sources.h"

namespace {

// Every frame of the source, each of the size its length field gives.
void drain(QZ2::IUpdate& source) {
    const uint32_t total = source.GetTotalLength();
    uint32_t seen = 0;
    QZ2::Frame frame;
    while (source.GetNextFrame(&frame)) {
        if (frame.size != frame.bytes.size() || frame.size < 2) __builtin_trap();
        seen += frame.size;
    }
    if (seen > total) __builtin_trap();
}

void hexFile(const uint8_t* data, size_t size) {
    const cvtest::DeviceRoot& root = cvtest::fuzzRoot();
    root.write("/data/update.hex", std::string_view(reinterpret_cast<const char*>(data), size));
    static const std::string path = root.path("/data/update.hex");
    QZ2::LowLevelAccess access;
    access.SetUpdateFile(path.c_str());
    try {
        QZ2::FileUpdate source(&access);
        drain(source);
    } catch (const std::runtime_error&) {
        // A refused file.
    }
}

void inMemory(const uint8_t* data, size_t size) {
    const uint8_t ids[] = {1, 7};
    const QZ2::FirmwareData image{1, "QUARZO_2", ids, 2, data, static_cast<uint32_t>(size)};
    QZ2::HeaderUpdate source(image);
    try {
        drain(source);
    } catch (const std::runtime_error&) {
        // An image whose last frame is cut.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cvtest::fuzzRoot();
    if (size < 1) return 0;
    if (data[0] & 1) {
        hexFile(data + 1, size - 1);
    } else {
        inMemory(data + 1, size - 1);
    }
    return 0;
}
