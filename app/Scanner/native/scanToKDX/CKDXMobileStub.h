// Camera engine stub (camera imagers): libKDX's I2C, camera and buffer-allocator interfaces in
// one object, each operation mapped onto the engine table of libimagerport2.so.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kdx_interfaces.h"
#include "scan_engine_device.h"

namespace scantokdx {

// libimagerport2.so, opened by name, and the engine table its getscanengine(4) answered.
class ImagerEngine {
  public:
    // Ends the process through the log's assert call when the library or getscanengine is
    // missing; none when getscanengine(4) answers no table (a reader type without a camera
    // engine), the library then closed again.
    static std::optional<ImagerEngine> open();

    scan_engine_device* device() const { return mDevice; }

  private:
    struct Closer {
        void operator()(void* handle) const;
    };
    ImagerEngine(void* handle, scan_engine_device* device);

    std::unique_ptr<void, Closer> mHandle;
    scan_engine_device* mDevice;
};

} // namespace scantokdx

// Called by the engine access once per frame copied into a requested buffer: tells the current
// camera stub's notify client, with that stub as its IKDX_I2CInterface. Dropped while there is
// no current stub or it has no client.
void Android_FrameNotify();

class CKDXMobileStub : public IKDX_I2CInterface,
                       public IKDX_CameraInterface,
                       public IKDX_BuffersAllocator {
  public:
    // Becomes the current stub, the target of frame notifications.
    explicit CKDXMobileStub(scantokdx::ImagerEngine engine);
    CKDXMobileStub(const CKDXMobileStub&) = delete;
    CKDXMobileStub& operator=(const CKDXMobileStub&) = delete;

    KDX_INT I2C_Init() override;
    KDX_INT I2C_Deinit() override;
    KDX_INT I2C_Read(KDX_BYTE address, KDX_BYTE* data, KDX_DWORD length, KDX_INT) override;
    KDX_INT I2C_Write(KDX_BYTE address, const KDX_BYTE* data, KDX_DWORD length, KDX_INT) override;
    // Stops being current, switches the engine off and de-initialises it.
    virtual ~CKDXMobileStub();
    KDX_INT CreateBuffer(void** buffer) override;
    KDX_INT DestroyBuffer(KDX_BufferPointer buffer) override;
    void CacheInvalidate(KDX_BufferPointer buffer) override;
    KDX_INT GetBufferInfo(KDX_BufferInfo* info) const override;
    // The first call of the process keeps the package name and size for every later one.
    KDX_INT CI_Init(const CKDX_Camera_InitParams& params) override;
    KDX_INT CI_Deinit() override;
    KDX_INT CI_Start() override;
    KDX_INT CI_Stop() override;
    void CI_RegisterNotifyClient(IKDX_CameraNotifyClient* client) override;
    void CI_AcquireFrame(KDX_BufferPointer buffer) override;
    virtual KDX_INT CI_Lock();
    virtual KDX_INT CI_Unlock();
    void CI_HardwareReset() override;

    // The camera client name used by the first CI_Init; none for a null name.
    void SetPackageName(const char* name);
    // set_enable(1) / set_enable(0) of the engine: its 1 or 0.
    KDX_INT scanEnable();
    KDX_INT scanDisable();

  protected:
    scan_engine_device* device() const { return mEngine.device(); }

  private:
    friend void Android_FrameNotify();

    struct Buffer {
        void* pointer;
        int32_t index; // in the engine's pool
    };

    // The first entry of the buffer at `pointer`, or the end.
    std::vector<Buffer>::iterator findBufferLocked(const void* pointer);

    // set in ctor, never change
    const scantokdx::ImagerEngine mEngine;

    // set before the stub is handed to libKDX
    std::optional<std::string> mPackageName;

    std::atomic<IKDX_CameraNotifyClient*> mNotifyClient{nullptr};

    // libKDX may create, destroy and acquire buffers from several threads.
    std::mutex mBuffersMutex;
    std::vector<Buffer> mBuffers; // guarded by mBuffersMutex, in creation order
};
