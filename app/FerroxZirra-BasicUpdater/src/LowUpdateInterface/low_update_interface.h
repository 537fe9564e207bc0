// The engine side of an update: restart, catching the bootloader, sending and starting files,
// reading device parameters. Results 1 success, -1 failure unless stated.
#pragma once

#include "LowUpdateInterface/update_status.h"
#include "cv/export.h"

// Device parameters and the engine property each one reads.
enum DeviceParams {
    FamilyName = 1,         // 150
    ModelName = 2,          // 151
    SwAppVersion = 3,       // 152
    PCBSerialNumber = 4,    // 252
    ModelSerialNumeber = 5, // 250
    ManufacturingDeta = 6,  // 253
    LastServiceDate = 7,    // 254
    BootloaderName = 8,     // 325
    BootloaderVersion = 9,  // 326
    CompatibilityID = 10,   // 256
};

class ILowUpdateInterface {
  public:
    // The session of the process.
    CV_EXPORT static ILowUpdateInterface* GetHandler();

    virtual int Init() = 0;
    virtual int DeInit() = 0;
    virtual int TransferFile(unsigned char* data, int size, unsigned char file_type) = 0;
    // The value's length in bytes, or 0 when nothing was read.
    virtual int GetDeviceParam(DeviceParams param, char* out, int capacity) = 0;
    virtual int GetStatus(CUpdateStatus* out) = 0;
    virtual int TryBootloaderFlooding() = 0;
    virtual int RestartDevice() = 0;
    virtual int ExecuteFile(unsigned char file_type) = 0;
    virtual int IsRecoveryModeOn() = 0;
    virtual void Set_Update_Callback(void (*callback)()) = 0;
    virtual void Set_Sleep(void (*callback)(int milliseconds)) = 0;

  protected:
    ~ILowUpdateInterface() = default;
};
