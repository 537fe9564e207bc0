// The process-wide check-value engine behind every CHAL_CRC facade.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fz {

// Check types (value of the type property).
constexpr int32_t kCrcType32 = 1;    // right-shifting 0x04C11DB7, final complement
constexpr int32_t kCrcType16 = 2;    // CRC-16/MODBUS
constexpr int32_t kCrcTypeStm32 = 3; // STM32F2 CRC unit over little-endian words

// One byte of CRC-16/MODBUS (reflected 0xA001, no final xor); start from 0xFFFF.
uint16_t crc16ModbusStep(uint16_t crc, uint8_t byte);

// Writes a check value of the given type to `out` in its width (32 or 16 bits).
void crcStoreResult(int32_t type, uint32_t value, void* out);

} // namespace fz

struct CHAL_CRC_Setting {
    int32_t type = fz::kCrcType32;
    int32_t use_table = 0;
};

class CHAL_InternalCRC {
  public:
    // The one engine of the process; its settings hold for every facade.
    static CHAL_InternalCRC& shared();

    // Fills the lookup table once; later calls do nothing.
    void Init();

    // Bitwise check value of the current type; writes 32 bits (types 1, 3) or 16 bits
    // (type 2) to `out`. -1 for type 3 with a length that is not a multiple of 4.
    int CalcCRC_withoutTable(const void* data, unsigned long length, void* out) const;
    // Table-driven variant for types 1 and 2 (same results as the bitwise one).
    int CalcCRC_withTable(const void* data, unsigned long length, void* out);
    // One byte step without final complement: 32-bit for type 1, 16-bit for type 2.
    // -1 for type 3.
    int ProgressiveStep(uint32_t running, uint8_t byte, uint32_t* result);
    // The type-3 step for one 32-bit word.
    static uint32_t Crc32_Stm32f2(uint32_t value, uint32_t word);

    CHAL_CRC_Setting setting;
    int32_t initialised = 0;
    uint32_t initial_value = 0xFFFFFFFF;
    uint32_t table[256] = {};
};
