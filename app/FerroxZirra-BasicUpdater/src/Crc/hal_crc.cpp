/*
 * Facade over the process-wide engine: Create binds to it, and Open fills its table. Properties
 * then choose the type and the table mode before CalcCRC or ProgressiveCalcCRC compute. Because
 * every facade holds the same engine, a type set through one facade is seen by all of them.
 */
#include "Crc/hal_crc.h"

#include <string.h>

CHAL_CRC::~CHAL_CRC() {
    Destroy();
}

int CHAL_CRC::Create() {
    engine = &CHAL_InternalCRC::shared();
    return 1;
}

int CHAL_CRC::Open() {
    if (engine == nullptr) {
        return -1;
    }
    engine->Init();
    return 1;
}

int CHAL_CRC::Close() {
    return 1;
}

int CHAL_CRC::Destroy() {
    return 1;
}

int CHAL_CRC::SetProperty(int id, void* value) {
    if (engine == nullptr || value == nullptr) {
        return -1;
    }
    int32_t requested = 0;
    // Only the two known ids read the value, as a 32-bit integer copied with memcpy.
    if (id == fz::kCrcPropertyType || id == fz::kCrcPropertyTableMode) {
        memcpy(&requested, value, sizeof(requested));
    }
    if (id == fz::kCrcPropertyType) {
        // Only types 1 to 3 pass; for example, 0 or 4 returns -3 and leaves the current type
        // unchanged.
        if (requested < fz::kCrcType32 || requested > fz::kCrcTypeStm32) {
            return -3;
        }
        engine->setting.type = requested;
        return 1;
    }
    if (id == fz::kCrcPropertyTableMode) {
        // Only the lowest bit is kept: 2 turns the table off and 3 turns it on.
        engine->setting.use_table = requested & 1;
        return 1;
    }
    if (id >= fz::kCrcPropertyReservedFirst && id <= fz::kCrcPropertyReservedLast) {
        return -2;
    }
    return 0;
}

int CHAL_CRC::GetProperty(int id, void* value) {
    if (engine == nullptr || value == nullptr) {
        return -1;
    }
    if (id == fz::kCrcPropertyType || id == fz::kCrcPropertyTableMode) {
        const int32_t current =
                id == fz::kCrcPropertyType ? engine->setting.type : engine->setting.use_table;
        memcpy(value, &current, sizeof(current));
        return 1;
    }
    if (id >= fz::kCrcPropertyReservedFirst && id <= fz::kCrcPropertyReservedLast) {
        return -2;
    }
    return 0;
}

int CHAL_CRC::CalcCRC(const void* data, unsigned long length, void* out) {
    if (engine == nullptr || out == nullptr || (data == nullptr && length > 0)) {
        return -1;
    }
    if (!engine->setting.use_table) {
        return engine->CalcCRC_withoutTable(data, length, out);
    }
    // The table path has no step for type 3, so type 3 with the table on fails with -1 instead of
    // falling back to the bitwise path.
    if (engine->setting.type == fz::kCrcTypeStm32) {
        return -1;
    }
    return engine->CalcCRC_withTable(data, length, out);
}

int CHAL_CRC::ProgressiveCalcCRC(unsigned long running, unsigned char byte, void* out) {
    if (engine == nullptr || out == nullptr) {
        return -1;
    }
    uint32_t result;
    if (engine->ProgressiveStep(static_cast<uint32_t>(running), byte, &result) != 1) {
        return -1;
    }
    fz::crcStoreResult(engine->setting.type, result, out);
    return 1;
}
