/*
 * Loads libimagerport2.so and forwards libKDX's I2C, camera and buffer calls to its engine table,
 * turning each nonzero engine answer into 1 and zero into -1. Buffers from the engine's memory_map
 * are kept with their pool index, so CI_AcquireFrame can name a buffer by that index. Frame
 * notifications reach libKDX through one process-wide current stub, which the newest constructor
 * sets and its destructor clears under gNotifyMutex. The first CI_Init of the process fills the
 * engine's init record, and every later init reuses it.
 */
#include "CKDXMobileStub.h"

#include <dlfcn.h>

#include <algorithm>

#include "scan_to_kdx_log.h"

using namespace scantokdx;

namespace {

constexpr const char* kTag = "CV-scanToKDX_Stub";
constexpr int kEngineTableVersion = 4;

typedef scan_engine_device* (*GetScanengine_t)(int version);

// The target of frame notifications. Android_FrameNotify holds the mutex while it calls the
// client, so a stub that stopped being current is never notified afterwards.
std::mutex gNotifyMutex;
// Only the most recently constructed stub; an older stub's destructor leaves a newer one in place.
CKDXMobileStub* gCurrentStub = nullptr; // guarded by gNotifyMutex

// The engine's init record, filled by the first CI_Init of the process; it owns its name.
struct InitRecord {
    std::once_flag filled;
    std::optional<std::string> name;
    SE_init_Parameters params{};
};

InitRecord& initRecord() {
    // Allocated on the heap and never freed, so params.name, which points into name, never
    // dangles.
    static InitRecord* const sRecord = new InitRecord; // used until the process ends
    return *sRecord;
}

// Engine answers are nonzero on success: read_command answering 0 makes I2C_Read return -1.
KDX_INT result(int answer) {
    return answer != 0 ? 1 : -1;
}

} // namespace

namespace scantokdx {

// Deleter of mHandle; unique_ptr never calls it for a null handle, so a moved-from engine closes
// nothing.
void ImagerEngine::Closer::operator()(void* handle) const {
    dlclose(handle);
}

ImagerEngine::ImagerEngine(void* handle, scan_engine_device* device)
    : mHandle(handle), mDevice(device) {}

std::optional<ImagerEngine> ImagerEngine::open() {
    void* const mobile_handle = dlopen("libimagerport2.so", RTLD_LAZY | RTLD_GLOBAL);
    if (mobile_handle == nullptr) {
        __android_log_assert("mobile_handle == NULL", kTag, "dlopen, libimagerport2 not found");
    }
    const auto GetScanengine =
            reinterpret_cast<GetScanengine_t>(dlsym(mobile_handle, "getscanengine"));
    if (GetScanengine == nullptr) {
        __android_log_assert("GetScanengine == NULL", kTag, "dlsym, cannot getscanengine");
    }
    // Asks for table version 4; on a null table the handle is closed here, because no ImagerEngine
    // owns it yet.
    scan_engine_device* const m_pDevice = GetScanengine(kEngineTableVersion);
    if (m_pDevice == nullptr) {
        dlclose(mobile_handle);
        return std::nullopt;
    }
    return ImagerEngine(mobile_handle, m_pDevice);
}

} // namespace scantokdx

void Android_FrameNotify() {
    KDX_TRACE(kTag);
    // The destructor takes this same lock, so holding it across FrameNotify keeps the stub alive
    // for the call; building or destroying a stub inside FrameNotify would lock gNotifyMutex twice
    // on one thread.
    std::lock_guard<std::mutex> lock(gNotifyMutex);
    CKDXMobileStub* const stub = gCurrentStub;
    if (stub == nullptr) return;
    IKDX_CameraNotifyClient* const client = stub->mNotifyClient.load();
    if (client == nullptr) return;
    // The explicit cast passes the I2C base subobject, whose address can differ from the stub's
    // under multiple inheritance.
    client->FrameNotify(static_cast<IKDX_I2CInterface*>(stub));
}

CKDXMobileStub::CKDXMobileStub(ImagerEngine engine) : mEngine(std::move(engine)) {
    KDX_TRACE(kTag);
    std::lock_guard<std::mutex> lock(gNotifyMutex);
    gCurrentStub = this;
}

CKDXMobileStub::~CKDXMobileStub() {
    KDX_TRACE(kTag);
    {
        // Waits out a notification in progress; none reaches this stub afterwards.
        std::lock_guard<std::mutex> lock(gNotifyMutex);
        if (gCurrentStub == this) gCurrentStub = nullptr;
    }
    // The stub stops being current before the engine is switched off, and mEngine is destroyed
    // only after this body, so the table is still loaded here.
    device()->set_enable(0);
    device()->deinit();
    // mEngine closes libimagerport2.so.
}

KDX_INT CKDXMobileStub::I2C_Init() {
    KDX_TRACE(kTag);
    return 1;
}

KDX_INT CKDXMobileStub::I2C_Deinit() {
    KDX_TRACE(kTag);
    return 1;
}

KDX_INT CKDXMobileStub::I2C_Read(KDX_BYTE address, KDX_BYTE* data, KDX_DWORD length, KDX_INT) {
    KDX_TRACE(kTag);
    return result(device()->read_command(address, data, length));
}

KDX_INT CKDXMobileStub::I2C_Write(KDX_BYTE address, const KDX_BYTE* data, KDX_DWORD length,
                                  KDX_INT) {
    KDX_TRACE(kTag);
    // The engine access only sends the bytes.
    return result(device()->write_command(address, const_cast<KDX_BYTE*>(data), length));
}

KDX_INT CKDXMobileStub::CreateBuffer(void** buffer) {
    KDX_TRACE(kTag);
    std::lock_guard<std::mutex> lock(mBuffersMutex);
    void* pointer = nullptr;
    int index = -1;
    // memory_map answers 0 on failure; on success it gives the mapping and its index in the
    // engine's pool.
    if (device()->memory_map(&pointer, &index) == 0) {
        *buffer = nullptr;
        KDX_LOGE("Fail m_pDevice->memory_map\n");
        return -1;
    }
    *buffer = pointer;
    // After a re-init or set_enable(1) the engine hands out its buffers again.
    auto known = findBufferLocked(pointer);
    // Keyed by pointer: a mapping handed out again only gets its new index, so mBuffers holds one
    // entry per mapping.
    if (known != mBuffers.end()) {
        known->index = index;
    } else {
        mBuffers.push_back({pointer, index});
    }
    return 1;
}

std::vector<CKDXMobileStub::Buffer>::iterator CKDXMobileStub::findBufferLocked(
        const void* pointer) {
    return std::find_if(mBuffers.begin(), mBuffers.end(),
                        [pointer](const Buffer& b) { return b.pointer == pointer; });
}

KDX_INT CKDXMobileStub::DestroyBuffer(KDX_BufferPointer buffer) {
    KDX_TRACE(kTag);
    std::lock_guard<std::mutex> lock(mBuffersMutex);
    auto known = findBufferLocked(buffer);
    // Only forgets the entry, without telling the engine; an unknown pointer gives -1.
    if (known == mBuffers.end()) return -1;
    mBuffers.erase(known);
    return 1;
}

void CKDXMobileStub::CacheInvalidate(KDX_BufferPointer) {
    KDX_TRACE(kTag);
}

KDX_INT CKDXMobileStub::GetBufferInfo(KDX_BufferInfo*) const {
    KDX_TRACE(kTag);
    return 1;
}

KDX_INT CKDXMobileStub::CI_Init(const CKDX_Camera_InitParams& params) {
    KDX_TRACE(kTag);
    InitRecord& record = initRecord();
    // Later calls keep the first package name and size: if the first call asks for 640 x 480,
    // every later init uses 640 x 480 whatever params say.
    std::call_once(record.filled, [&] {
        record.name = mPackageName;
        record.params.name = record.name ? record.name->c_str() : nullptr;
        record.params.width = static_cast<int32_t>(params.width);
        record.params.height = static_cast<int32_t>(params.height);
    });
    return result(device()->init(&record.params));
}

KDX_INT CKDXMobileStub::CI_Deinit() {
    KDX_TRACE(kTag);
    const int answer = device()->deinit();
    KDX_LOGD("CI_Deinit end %d\n", answer);
    return result(answer);
}

KDX_INT CKDXMobileStub::CI_Start() {
    KDX_TRACE(kTag);
    return result(device()->start());
}

KDX_INT CKDXMobileStub::CI_Stop() {
    KDX_TRACE(kTag);
    return result(device()->stop());
}

void CKDXMobileStub::CI_RegisterNotifyClient(IKDX_CameraNotifyClient* client) {
    KDX_TRACE(kTag);
    // Stored before the callback is registered, so the first notification already finds the
    // client; with a null client, notifications are dropped.
    mNotifyClient = client;
    device()->register_callback(Android_FrameNotify);
}

void CKDXMobileStub::CI_AcquireFrame(KDX_BufferPointer buffer) {
    KDX_TRACE(kTag);
    std::lock_guard<std::mutex> lock(mBuffersMutex);
    auto known = findBufferLocked(buffer);
    // A buffer not made by CreateBuffer, or already destroyed, is ignored without an engine call.
    if (known == mBuffers.end()) return;
    KDX_LOGD("Acquiring on %d\n", known->index);
    device()->acquire_frame(known->index);
}

KDX_INT CKDXMobileStub::CI_Lock() {
    KDX_TRACE(kTag);
    return 1;
}

KDX_INT CKDXMobileStub::CI_Unlock() {
    KDX_TRACE(kTag);
    return 1;
}

void CKDXMobileStub::CI_HardwareReset() {
    KDX_TRACE(kTag);
}

void CKDXMobileStub::SetPackageName(const char* name) {
    KDX_TRACE(kTag);
    // Resetting first lets a null name clear an earlier one; the name only matters before the
    // process's first CI_Init.
    mPackageName.reset();
    if (name != nullptr) mPackageName = name;
}

KDX_INT CKDXMobileStub::scanEnable() {
    KDX_TRACE(kTag);
    return device()->set_enable(1);
}

KDX_INT CKDXMobileStub::scanDisable() {
    KDX_TRACE(kTag);
    return device()->set_enable(0);
}
