/*
 * Writes big-endian numbers and raw bytes into a caller's buffer at a running length, and reads
 * them back from a caller's buffer at a running position in either byte order. Neither class owns
 * its buffer, and setting one restarts at offset 0.
 */
#include "LoaderUpdater/serialize.h"

#include <string.h>

#include "Common/byte_order.h"

int CSerialize::SetOutputBuffer(void* out, unsigned long out_capacity) {
    if (out == nullptr || out_capacity == 0) {
        return -1;
    }
    buffer = static_cast<uint8_t*>(out);
    capacity = out_capacity;
    length = 0;
    return 1;
}

int CSerialize::ResetData() {
    if (buffer == nullptr) {
        return -1;
    }
    length = 0;
    return 1;
}

// length never exceeds capacity, so capacity - length cannot wrap; a failed append leaves length
// unchanged.
int CSerialize::SerializeNbyteData(const void* data, unsigned long count) {
    if (buffer == nullptr || data == nullptr || count > capacity - length) {
        return -1;
    }
    memcpy(buffer + length, data, count);
    length += count;
    return 1;
}

// Writes the low width bytes of value, most significant first, so the 16-bit 0x1234 becomes 0x12
// then 0x34.
int CSerialize::appendNumber(uint32_t value, size_t width) {
    uint8_t bytes[4];
    fz::storeBe(bytes, value, width);
    return SerializeNbyteData(bytes, width);
}

int CSerialize::Serialize32bitData(unsigned long value) {
    return appendNumber(static_cast<uint32_t>(value), 4);
}

int CSerialize::Serialize16bitData(unsigned short value) {
    return appendNumber(value, 2);
}

int CSerialize::Serialize8bitData(unsigned char value) {
    return appendNumber(value, 1);
}

int CSerialize::GetHowManySerializedData(unsigned long* length_out) {
    if (buffer == nullptr || length_out == nullptr) {
        return -1;
    }
    *length_out = length;
    return 1;
}

int CDeserialize::SetInputBuffer(void* in, unsigned long in_size) {
    if (in == nullptr || in_size == 0) {
        return -1;
    }
    buffer = static_cast<const uint8_t*>(in);
    size = in_size;
    position = 0;
    return 1;
}

// Accepts only 0 to size - 1, though reads can still leave the position at size.
int CDeserialize::Seek(unsigned long to) {
    if (buffer == nullptr || to >= size) {
        return -1;
    }
    position = to;
    return 1;
}

// position never exceeds size, so size - position cannot wrap; a width of 0 returns the current
// pointer.
const uint8_t* CDeserialize::take(unsigned long width) {
    if (buffer == nullptr || width > size - position) {
        return nullptr;
    }
    const uint8_t* bytes = buffer + position;
    position += width;
    return bytes;
}

int CDeserialize::DeserializeNbyteData(void* out, unsigned long count) {
    if (out == nullptr) {
        return -1;
    }
    const uint8_t* bytes = take(count);
    if (bytes == nullptr) {
        return -1;
    }
    memcpy(out, bytes, count);
    return 1;
}

int CDeserialize::readNumber(uint32_t* out, size_t width, int order) {
    const uint8_t* bytes = take(width);
    if (bytes == nullptr) {
        return -1;
    }
    *out = order == kBigEndian ? fz::loadBe(bytes, width) : fz::loadLe(bytes, width);
    return 1;
}

int CDeserialize::Deserialize32bitData(unsigned long* out, int order) {
    uint32_t value;
    if (out == nullptr || readNumber(&value, 4, order) != 1) {
        return -1;
    }
    *out = value;
    return 1;
}

int CDeserialize::Deserialize16bitData(unsigned short* out, int order) {
    uint32_t value;
    if (out == nullptr || readNumber(&value, 2, order) != 1) {
        return -1;
    }
    *out = static_cast<unsigned short>(value);
    return 1;
}

int CDeserialize::Deserialize8bitData(unsigned char* out) {
    uint32_t value;
    // A single byte reads the same in either order.
    if (out == nullptr || readNumber(&value, 1, kBigEndian) != 1) {
        return -1;
    }
    *out = static_cast<unsigned char>(value);
    return 1;
}
