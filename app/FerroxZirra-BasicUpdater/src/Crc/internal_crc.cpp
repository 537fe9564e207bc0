/*
 * Process-wide check-value engine with one global instance, a 256-entry table filled on the first
 * Init, and both bitwise and table-driven paths. The table path feeds ProgressiveStep byte by byte
 * from initial_value and complements the result for type 1. With initial_value at its default it
 * starts where the bitwise type 1 and type 2 loops start. Every result is written through
 * crcStoreResult in the width of its type.
 */
#include "internal_crc.h"

#include <string.h>

#include "Common/byte_order.h"

namespace {

constexpr uint32_t kPoly32 = 0x04C11DB7;
constexpr uint16_t kPoly16 = 0xA001;

// Built at load, kept until exit.
CHAL_InternalCRC gEngine;

// Reflected step: the byte is xored into the low bits, then eight right shifts fold in the
// polynomial whenever the bit shifted out was 1.
uint32_t type1Step(uint32_t crc, uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1) ? (crc >> 1) ^ kPoly32 : crc >> 1;
    }
    return crc;
}

} // namespace

uint16_t fz::crc16ModbusStep(uint16_t crc, uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kPoly16) : crc >> 1;
    }
    return crc;
}

void fz::crcStoreResult(int32_t type, uint32_t value, void* out) {
    // Type 2 keeps only its low 16 bits, e.g. 0x1234ABCD is stored as 0xABCD, while every other
    // type stores all 32 bits.
    if (type == fz::kCrcType16) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        memcpy(out, &narrow, sizeof(narrow));
    } else {
        memcpy(out, &value, sizeof(value));
    }
}

CHAL_InternalCRC& CHAL_InternalCRC::shared() {
    return gEngine;
}

void CHAL_InternalCRC::Init() {
    // Later calls return at once, so a type chosen after the first Init never changes
    // initial_value or the table.
    if (initialised) {
        return;
    }
    if (setting.type == fz::kCrcType32) {
        initial_value = 0xFFFFFFFF;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit) {
            entry = (entry & 1) ? (entry >> 1) ^ kPoly32 : entry >> 1;
        }
        table[i] = entry;
    }
    initialised = 1;
}

uint32_t CHAL_InternalCRC::Crc32_Stm32f2(uint32_t value, uint32_t word) {
    value ^= word;
    for (int bit = 0; bit < 32; ++bit) {
        value = (value & 0x80000000u) ? (value << 1) ^ kPoly32 : value << 1;
    }
    return value;
}

int CHAL_InternalCRC::CalcCRC_withoutTable(const void* data, unsigned long length,
                                           void* out) const {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t value = 0;
    switch (setting.type) {
        case fz::kCrcType32:
            value = 0xFFFFFFFF;
            for (unsigned long i = 0; i < length; ++i) {
                value = type1Step(value, bytes[i]);
            }
            value = ~value;
            break;
        case fz::kCrcType16: {
            uint16_t crc = 0xFFFF;
            for (unsigned long i = 0; i < length; ++i) {
                crc = fz::crc16ModbusStep(crc, bytes[i]);
            }
            value = crc;
            break;
        }
        case fz::kCrcTypeStm32:
            // Type 3 works only on whole 4-byte words: 6 bytes fails with -1 and writes nothing to
            // `out`.
            if (length % 4 != 0) {
                return -1;
            }
            value = 0xFFFFFFFF;
            for (unsigned long i = 0; i < length; i += 4) {
                // The unit reads the data as little-endian words.
                value = Crc32_Stm32f2(value, fz::loadLe(bytes + i, 4));
            }
            break;
        default:
            return -1;
    }
    fz::crcStoreResult(setting.type, value, out);
    return 1;
}

int CHAL_InternalCRC::ProgressiveStep(uint32_t running, uint8_t byte, uint32_t* result) {
    // Init runs here so that a table step never reads an unfilled table, even when Open was never
    // called.
    Init();
    switch (setting.type) {
        case fz::kCrcType32:
            *result = (running >> 8) ^ table[(running ^ byte) & 0xFF];
            return 1;
        case fz::kCrcType16:
            *result = fz::crc16ModbusStep(static_cast<uint16_t>(running), byte);
            return 1;
        default:
            return -1;
    }
}

int CHAL_InternalCRC::CalcCRC_withTable(const void* data, unsigned long length, void* out) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Type 2 starts from the low 16 bits of initial_value, which is 0xFFFF by default, the same
    // start as the bitwise loop.
    uint32_t value = setting.type == fz::kCrcType16 ? (initial_value & 0xFFFF) : initial_value;
    for (unsigned long i = 0; i < length; ++i) {
        if (ProgressiveStep(value, bytes[i], &value) != 1) {
            return -1;
        }
    }
    if (setting.type == fz::kCrcType32) {
        value = ~value;
    }
    fz::crcStoreResult(setting.type, value, out);
    return 1;
}
