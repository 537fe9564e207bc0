// Interfaces of the scanning library libKDX: the objects the bridge hands to it (storage
// areas, engine stubs) and the call-backs it implements. Calls go through the vtable slots in
// the order declared here; none of the interfaces has a virtual destructor (the library never
// deletes what it borrows).
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int32_t KDX_INT;
typedef uint8_t KDX_BYTE;
typedef uint32_t KDX_DWORD;
typedef char KDX_CHAR;
typedef void* KDX_BufferPointer;

// Storage: mode 0 opens read-only, any other value read/write; areas are numbered 0 and 1.
typedef int32_t KDX_StorageOpenMode;
typedef int32_t KDX_StorageArea;

class IKDX_StorageInterface {
  public:
    virtual KDX_INT Open(KDX_StorageOpenMode mode) = 0;
    virtual void Close() = 0;
    // Bytes read, 0 at or past the end, or -1.
    virtual KDX_INT Read(unsigned long offset, void* buffer, unsigned long length) = 0;
    virtual KDX_INT Write(unsigned long offset, const void* data, unsigned long length) = 0;
    virtual KDX_INT EraseAll() = 0;
    virtual KDX_INT Flush() = 0;

  protected:
    ~IKDX_StorageInterface() = default;
};

// Camera imagers.

// Leading words of the library's camera record.
struct CKDX_Camera_InitParams {
    KDX_DWORD height;
    KDX_DWORD width;
};
static_assert(offsetof(CKDX_Camera_InitParams, width) == 4, "second 32-bit word");

// The library's buffer record; the bridge never writes it.
struct KDX_BufferInfo;

class IKDX_I2CInterface {
  public:
    virtual KDX_INT I2C_Init() = 0;
    virtual KDX_INT I2C_Deinit() = 0;
    virtual KDX_INT I2C_Read(KDX_BYTE address, KDX_BYTE* data, KDX_DWORD length, KDX_INT) = 0;
    virtual KDX_INT I2C_Write(KDX_BYTE address, const KDX_BYTE* data, KDX_DWORD length,
                              KDX_INT) = 0;

  protected:
    ~IKDX_I2CInterface() = default;
};

// Implemented by the library: told, with the stub it got as its I2C interface, that a frame
// requested through CI_AcquireFrame is in its buffer.
class IKDX_CameraNotifyClient {
  public:
    virtual void FrameNotify(IKDX_I2CInterface* source) = 0;

  protected:
    ~IKDX_CameraNotifyClient() = default;
};

class IKDX_CameraInterface {
  public:
    virtual KDX_INT CI_Init(const CKDX_Camera_InitParams& params) = 0;
    virtual KDX_INT CI_Deinit() = 0;
    virtual KDX_INT CI_Start() = 0;
    virtual KDX_INT CI_Stop() = 0;
    virtual void CI_RegisterNotifyClient(IKDX_CameraNotifyClient* client) = 0;
    virtual void CI_AcquireFrame(KDX_BufferPointer buffer) = 0;
    virtual void CI_HardwareReset() = 0;

  protected:
    ~IKDX_CameraInterface() = default;
};

class IKDX_BuffersAllocator {
  public:
    virtual KDX_INT GetBufferInfo(KDX_BufferInfo* info) const = 0;
    virtual KDX_INT CreateBuffer(void** buffer) = 0;
    virtual KDX_INT DestroyBuffer(KDX_BufferPointer buffer) = 0;
    virtual void CacheInvalidate(KDX_BufferPointer buffer) = 0;

  protected:
    ~IKDX_BuffersAllocator() = default;
};

// Serial engine. Lines are active low: state 1 is "0" on the node.

enum KDX_Scanengine_usart_control : int32_t {
    KDX_USART_SCANNER_ENABLE = 0,
    KDX_USART_ILLUMINATION = 1,
};

enum KDX_Scanengine_usart_control_value : int32_t {
    KDX_USART_INACTIVE = 0,
    KDX_USART_ACTIVE = 1,
};

class IKDX_USART_ScanengineIO {
  public:
    virtual void SetState(KDX_Scanengine_usart_control_value state) = 0;
    virtual KDX_Scanengine_usart_control_value GetState() = 0;

  protected:
    ~IKDX_USART_ScanengineIO() = default;
};

class IKDX_USART_ScanengineInterface {
  public:
    // Copies the port name, with its NUL, into `name`.
    virtual void GetUsartPortName(KDX_CHAR* name) = 0;
    virtual void HardwareReset() = 0;
    virtual IKDX_USART_ScanengineIO* GetIOHandler(KDX_Scanengine_usart_control line) = 0;

  protected:
    ~IKDX_USART_ScanengineInterface() = default;
};

// SPI engine. Lines are active high: the node's own value.

struct CKDX_SPI_Scanengine_InitParams {
    uint32_t mode;        // low byte used
    uint32_t bitsPerWord; // low byte used
    uint32_t maxSpeedHz;
};
static_assert(sizeof(CKDX_SPI_Scanengine_InitParams) == 12, "three 32-bit words");

enum KDX_Scanengine_spi_control : int32_t {
    KDX_SPI_READY_TO_SEND = 0,
    KDX_SPI_GOOD_READ = 1,
    KDX_SPI_TRIGGER_CTRL = 2,
    KDX_SPI_AIM_ENABLE = 3,
    KDX_SPI_POWER_ON_CTRL = 4,
};

enum KDX_Scanengine_spi_control_value : int32_t {
    KDX_SPI_LOW = 0,
    KDX_SPI_HIGH = 1,
};

// Implemented by the library: told on the line's watcher thread that the line now reads "1"
// (true) or something else (false).
class IKDX_IOClient {
  public:
    virtual void StatusChanged(bool high) = 0;

  protected:
    ~IKDX_IOClient() = default;
};

class IKDX_SPI_ScanengineIO {
  public:
    virtual void SetState(KDX_Scanengine_spi_control_value state) = 0;
    virtual KDX_Scanengine_spi_control_value GetState() = 0;
    virtual void RegisterStatusChangedClient(IKDX_IOClient* client) = 0;

  protected:
    ~IKDX_SPI_ScanengineIO() = default;
};

class IKDX_SPI_ScanengineInterface {
  public:
    virtual KDX_INT Spi_Init(const CKDX_SPI_Scanengine_InitParams& params) = 0;
    virtual KDX_INT Spi_Deinit() = 0;
    virtual void HardwareReset() = 0;
    virtual IKDX_SPI_ScanengineIO* GetIOHandler(KDX_Scanengine_spi_control line) = 0;
    // Bytes transferred, or -1.
    virtual KDX_INT Spi_Transfer(const KDX_BYTE* tx, KDX_BYTE* rx, unsigned int length) = 0;

  protected:
    ~IKDX_SPI_ScanengineInterface() = default;
};

// The setters libKDX exports; each answers 1 when it accepts the object. The trailing
// integers are the library's own constants.
extern "C" {
typedef int (*KDX_SetStorageInterface_t)(IKDX_StorageInterface* storage, KDX_StorageArea area,
                                         int flags);
typedef int (*KDX_SetScanengineI2CInterface_t)(IKDX_I2CInterface* i2c, IKDX_CameraInterface* camera,
                                               int flags);
typedef int (*KDX_SetBuffersAllocatorInterface_t)(IKDX_BuffersAllocator* allocator, int flags);
typedef int (*KDX_SetScanengineUsartInterface_t)(IKDX_USART_ScanengineInterface* usart, int flags);
typedef int (*KDX_SetScanengineSpiInterface_t)(IKDX_SPI_ScanengineInterface* spi, int flags);

int KDX_SetStorageInterface(IKDX_StorageInterface* storage, KDX_StorageArea area, int flags);
int KDX_SetScanengineI2CInterface(IKDX_I2CInterface* i2c, IKDX_CameraInterface* camera, int flags);
int KDX_SetBuffersAllocatorInterface(IKDX_BuffersAllocator* allocator, int flags);
int KDX_SetScanengineUsartInterface(IKDX_USART_ScanengineInterface* usart, int flags);
int KDX_SetScanengineSpiInterface(IKDX_SPI_ScanengineInterface* spi, int flags);
}
