// Check-value facade: configured through numbered properties, computing with the shared
// engine, so a setting made through one facade holds for all of them.
#pragma once

#include "Crc/internal_crc.h"
#include "cv/export.h"

namespace fz {

// Property ids of CHAL_CRC (32-bit integer values).
constexpr int kCrcPropertyType = 8450;
constexpr int kCrcPropertyTableMode = 8451;
constexpr int kCrcPropertyReservedFirst = 8452;
constexpr int kCrcPropertyReservedLast = 8470;

} // namespace fz

class CV_EXPORT CHAL_CRC {
  public:
    CHAL_CRC() = default;
    virtual ~CHAL_CRC();

    // Binds the facade to the shared engine; must precede every other call.
    int Create();
    // Prepares the engine's table; -1 before Create.
    int Open();
    int Close();
    int Destroy();

    // 1 stored / read, -1 null engine or value, -2 reserved id, -3 bad type, 0 unknown id.
    int SetProperty(int id, void* value);
    int GetProperty(int id, void* value);

    // Writes the check value of `length` bytes to `out` (32 bits for types 1 and 3,
    // 16 bits for type 2); 1, or -1 for a null pointer or an unsupported combination.
    int CalcCRC(const void* data, unsigned long length, void* out);
    // One byte step of type 1 or 2 from `running`, without final complement.
    int ProgressiveCalcCRC(unsigned long running, unsigned char byte, void* out);

  private:
    CHAL_InternalCRC* engine = nullptr; // the shared engine once created
};
