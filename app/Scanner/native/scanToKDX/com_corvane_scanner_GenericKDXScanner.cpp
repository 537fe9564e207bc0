/*
 * Binds libKDX to this process. openKdxLibrary loads the library and resolves its five setters.
 * connectToKDX then hands it two file-backed storage areas and, after that, the one engine stub
 * that the unit's reader type selects: camera, SPI or serial. Every object handed over is owned by
 * one process-wide Bridge. The JNI half must be registered first: registration caches the scanner
 * class and its two static path fields, which connectToKDX reads before it forwards to the
 * scantokdx functions.
 */
#include "com_corvane_scanner_GenericKDXScanner.h"

#include <dlfcn.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include <nativehelper/JNIHelp.h>

#include "CKDXFerroxMobileStub.h"
#include "CKDXLumoraElMobileStub.h"
#include "CKDXMobileStub.h"
#include "CKDXStorageFileSystem.h"
#include "CKDXZirraSpiMobileStub.h"
#include "device.h"
#include "scan_to_kdx_log.h"

namespace scantokdx {

namespace {

// Reader types by engine, as bit sets over the codes 0 to 18 (tested in this order).
constexpr int kMaxReaderType = 18;
// Bit n stands for reader type n. For example, type 15 gives 1u << 15 = 0x8000, which misses
// kCameraReaders and hits kSpiReaders. The three masks share no bit, so at most one engine
// matches.
constexpr uint32_t kCameraReaders = 0x766c0; // 6, 7, 9, 10, 13, 14, 16, 17, 18
constexpr uint32_t kSpiReaders = 0x8000;     // 15
constexpr uint32_t kSerialReaders = 0x100;   // 8

enum class Engine { None, Camera, Spi, Serial };

Engine engineFor(int readerType) {
    // The range check has to come before the shift, because shifting a 32-bit value by 32 or more
    // is undefined. Types 19 to 31 would find no bit anyway.
    if (readerType < 0 || readerType > kMaxReaderType) return Engine::None;
    const uint32_t bit = 1u << readerType;
    if (bit & kCameraReaders) return Engine::Camera;
    if (bit & kSpiReaders) return Engine::Spi;
    if (bit & kSerialReaders) return Engine::Serial;
    return Engine::None;
}

// Objects handed to libKDX. The library may keep using earlier storage areas, serial and
// camera stubs, so they stay alive for the life of the process; an SPI stub lives until it is
// replaced or deinitLowLevel, the current camera stub until the library is unloaded.
struct Bridge {
    std::vector<std::unique_ptr<CKDXStorageFileSystem>> storageAreas;
    std::vector<std::unique_ptr<CKDXFerroxMobileStub>> serialStubs;
    std::unique_ptr<CKDXZirraSpiMobileStub> spiStub;
    std::unique_ptr<CKDXMobileStub> cameraStub;
    // Destroying one would switch off and de-initialise the engine the current stub shares.
    std::vector<std::unique_ptr<CKDXMobileStub>> earlierCameraStubs;
};

// Process-wide and never destroyed: libKDX's threads may use the objects until the process
// ends.
Bridge& bridge() {
    static Bridge* const sBridge = new Bridge;
    return *sBridge;
}

bool init_2D_scanEngine(const KdxSetters& kdx, const char* packageName, int readerType) {
    std::optional<ImagerEngine> engine = ImagerEngine::open();
    if (!engine) {
        // Camera reader types the engine access has no table for (13, 14, 16, 17).
        KDX_LOGE("libimagerport2, returns NULL object!");
        return false;
    }
    Bridge& state = bridge();
    // The previous camera stub is parked rather than destroyed before the new one takes its place.
    // If a setter below refuses, the new stub still stays current.
    if (state.cameraStub) state.earlierCameraStubs.push_back(std::move(state.cameraStub));
    // Reader types 16 and 17 get the LumoraEl subclass, which is also given the reader type; every
    // other camera type gets the base stub.
    if (readerType == kReaderLumoraEl16 || readerType == kReaderLumoraEl17) {
        state.cameraStub = std::make_unique<CKDXLumoraElMobileStub>(std::move(*engine), readerType);
    } else {
        state.cameraStub = std::make_unique<CKDXMobileStub>(std::move(*engine));
    }
    CKDXMobileStub* const stub = state.cameraStub.get();
    stub->SetPackageName(packageName);

    // The same stub is passed as both the I2C and the camera interface, and below as the buffer
    // allocator. Only an answer of exactly 1 counts as accepted.
    const int i2c = kdx.setI2C(stub, stub, 2);
    KDX_LOGD("I2C&QCI set: %d", i2c);
    if (i2c != 1) {
        KDX_LOGE("KDX_SetScanengineI2CInterface failed!");
        return false;
    }
    const int allocator = kdx.setBuffersAllocator(stub, 1);
    KDX_LOGD("Buffer allocator set: %d", allocator);
    if (allocator != 1) {
        KDX_LOGE("KDX_SetBuffersAllocatorInterface failed!");
        return false;
    }
    return true;
}

bool init_2D_zirraSpiEngine(const KdxSetters& kdx) {
    Bridge& state = bridge();
    // The explicit reset destroys the old stub before its replacement is constructed. Plain
    // assignment would build the new stub first and free the old one afterwards.
    if (state.spiStub) {
        KDX_LOGD("Deleting ZirraSpiStub");
        state.spiStub.reset();
    }
    state.spiStub = std::make_unique<CKDXZirraSpiMobileStub>();
    const int result = kdx.setSpi(state.spiStub.get(), 1);
    KDX_LOGD("Spi set: %d", result);
    if (result != 1) {
        KDX_LOGE("KDX_SetScanengineSpiInterface failed!");
        return false;
    }
    return true;
}

bool init_1D_scanEngine(const KdxSetters& kdx) {
    Bridge& state = bridge();
    // Each call appends a new serial stub, so after n serial connects there are n stubs alive, and
    // only the newest is handed over by this call.
    state.serialStubs.push_back(std::make_unique<CKDXFerroxMobileStub>());
    const int result = kdx.setUsart(state.serialStubs.back().get(), 2);
    KDX_LOGD("Usart set: %d", result);
    if (result != 1) {
        KDX_LOGE("KDX_SetScanengineUsartInterface failed!");
        return false;
    }
    return true;
}

} // namespace

KdxSetters openKdxLibrary() {
    // RTLD_GLOBAL makes the library's symbols available to later loads. The handle is never
    // closed, and dlopen of an already loaded library returns the same handle.
    void* const kdx_handle = dlopen("libKDX.so", RTLD_LAZY | RTLD_GLOBAL);
    if (kdx_handle == nullptr) {
        __android_log_assert("kdx_handle == NULL", kLogTag, "dlopen, lib not found");
    }
    const KdxSetters kdx{
            reinterpret_cast<KDX_SetStorageInterface_t>(
                    dlsym(kdx_handle, "KDX_SetStorageInterface")),
            reinterpret_cast<KDX_SetScanengineI2CInterface_t>(
                    dlsym(kdx_handle, "KDX_SetScanengineI2CInterface")),
            reinterpret_cast<KDX_SetBuffersAllocatorInterface_t>(
                    dlsym(kdx_handle, "KDX_SetBuffersAllocatorInterface")),
            reinterpret_cast<KDX_SetScanengineUsartInterface_t>(
                    dlsym(kdx_handle, "KDX_SetScanengineUsartInterface")),
            reinterpret_cast<KDX_SetScanengineSpiInterface_t>(
                    dlsym(kdx_handle, "KDX_SetScanengineSpiInterface")),
    };
    // Any unresolved setter is fatal, so a returned KdxSetters never holds a null pointer.
    if (kdx.setStorage == nullptr || kdx.setI2C == nullptr || kdx.setBuffersAllocator == nullptr ||
        kdx.setUsart == nullptr || kdx.setSpi == nullptr) {
        __android_log_assert(
                "KDX_SetStorageInterface == NULL || KDX_SetScanengineI2CInterface == NULL || "
                "KDX_SetBuffersAllocatorInterface == NULL || KDX_SetScanengineUsartInterface == "
                "NULL || KDX_SetScanengineSpiInterface == NULL",
                kLogTag, "dlopen, lib not found");
    }
    return kdx;
}

bool connectToKDX(const KdxSetters& kdx, const char* sector0Path, const char* sector1Path,
                  const std::function<std::optional<std::string>()>& packageName) {
    Bridge& state = bridge();
    // Both areas go into the bridge before either setter is called, so they stay alive even when
    // the library refuses them.
    state.storageAreas.push_back(std::make_unique<CKDXStorageFileSystem>(0, sector0Path));
    CKDXStorageFileSystem* const area0 = state.storageAreas.back().get();
    state.storageAreas.push_back(std::make_unique<CKDXStorageFileSystem>(1, sector1Path));
    CKDXStorageFileSystem* const area1 = state.storageAreas.back().get();

    // Area 0 must be accepted before area 1 is offered. A refusal of either returns before the
    // engine branch, so no engine stub is built.
    const int first = kdx.setStorage(area0, 0, 2);
    KDX_LOGD("First storage set persistentStorage1: %d", first);
    if (first != 1) {
        KDX_LOGE("KDX_SetStorageInterface persistentStorage1 failed!");
        return false;
    }
    const int second = kdx.setStorage(area1, 1, 2);
    KDX_LOGD("Second storage set persistentStorage2: %d", second);
    if (second != 1) {
        KDX_LOGE("KDX_SetStorageInterface persistentStorage2 failed!");
        return false;
    }

    // packageName is called only in the camera branch. A null Java string arrives here as no value
    // and is passed on as a null C pointer.
    const int readerType = get_reader_type();
    switch (engineFor(readerType)) {
        case Engine::Camera: {
            const std::optional<std::string> name = packageName();
            return init_2D_scanEngine(kdx, name ? name->c_str() : nullptr, readerType);
        }
        case Engine::Spi:
            return init_2D_zirraSpiEngine(kdx);
        case Engine::Serial:
            return init_1D_scanEngine(kdx);
        case Engine::None:
            break;
    }
    KDX_LOGE("Corvane native scanner not found");
    return false;
}

bool deinitLowLevel() {
    // Only the reader type is checked. On an SPI unit with no stub yet, or on a repeated call, the
    // reset does nothing and the answer is still true.
    if (get_reader_type() != kReaderZirra) {
        KDX_LOGE("No need to deinit low level");
        return false;
    }
    bridge().spiStub.reset();
    return true;
}

int scanEnable() {
    // The current camera stub is looked up on every call. Without one, -1 is returned and libKDX
    // is not involved.
    CKDXMobileStub* const stub = bridge().cameraStub.get();
    if (stub == nullptr) {
        KDX_LOGE("Cannot scanEnable on a NULL object");
        return -1;
    }
    return stub->scanEnable();
}

int scanDisable() {
    CKDXMobileStub* const stub = bridge().cameraStub.get();
    if (stub == nullptr) {
        KDX_LOGE("Cannot scanDisable on a NULL object");
        return -1;
    }
    return stub->scanDisable();
}

void destroyCameraStub() {
    // Resetting the unique_ptr runs the current stub's destructor; the stubs parked in
    // earlierCameraStubs are kept.
    bridge().cameraStub.reset();
}

} // namespace scantokdx

namespace android {

namespace {

constexpr const char* kScannerClass = "com/corvane/scanner/GenericKDXScanner";
constexpr const char* kCmdThreadClass = "com/corvane/scanner/KDXCmdThread";

// set at registration
jclass gScannerClass = nullptr;
// A field id stays null when the field is missing. sectorPath then reports no path, and the JNI
// connectToKDX returns false.
jfieldID gSector0Field = nullptr;
jfieldID gSector1Field = nullptr;

// The text of a Java string, copied; none for a null string.
std::optional<std::string> copyString(JNIEnv* env, jstring string) {
    if (string == nullptr) return std::nullopt;
    // GetStringUTFChars yields modified UTF-8. The text is copied so the JNI buffer can be
    // released at once.
    const char* chars = env->GetStringUTFChars(string, nullptr);
    if (chars == nullptr) return std::nullopt; // OutOfMemoryError pending
    std::string text(chars);
    env->ReleaseStringUTFChars(string, chars);
    return text;
}

// The text of one of the scanner class's static path fields; none when it is null.
std::optional<std::string> sectorPath(JNIEnv* env, jfieldID field) {
    // A failed class lookup at registration leaves gScannerClass null, which is read the same way
    // as a null path.
    if (gScannerClass == nullptr || field == nullptr) return std::nullopt;
    auto string = static_cast<jstring>(env->GetStaticObjectField(gScannerClass, field));
    std::optional<std::string> path = copyString(env, string);
    // JNI allows deleting a null local reference, so a null field value needs no separate branch.
    env->DeleteLocalRef(string);
    return path;
}

jboolean connectToKDX(JNIEnv* env, jobject, jstring packageName) {
    // The library is opened on every connect, before the paths are read, and a missing library or
    // setter aborts the process.
    const scantokdx::KdxSetters kdx = scantokdx::openKdxLibrary();
    const std::optional<std::string> path0 = sectorPath(env, gSector0Field);
    if (!path0) {
        KDX_LOGE("sSector0Path is null");
        return JNI_FALSE;
    }
    const std::optional<std::string> path1 = sectorPath(env, gSector1Field);
    if (!path1) {
        KDX_LOGE("sSector1Path is null");
        return JNI_FALSE;
    }
    // The lambda captures env and packageName by reference. That holds only because
    // scantokdx::connectToKDX calls it, if at all, before returning.
    return scantokdx::connectToKDX(kdx, path0->c_str(), path1->c_str(),
                                   [&] { return copyString(env, packageName); })
                   ? JNI_TRUE
                   : JNI_FALSE;
}

jboolean deinitLowLevel(JNIEnv*, jobject) {
    return scantokdx::deinitLowLevel() ? JNI_TRUE : JNI_FALSE;
}

jint scanEnable(JNIEnv*, jobject) {
    return scantokdx::scanEnable();
}

jint scanDisable(JNIEnv*, jobject) {
    return scantokdx::scanDisable();
}

// Names and signatures must match the Java native declarations. scanEnable and scanDisable are
// registered on KDXCmdThread, not on the scanner class.
const JNINativeMethod kScannerMethods[] = {
        {"connectToKDX", "(Ljava/lang/String;)Z", reinterpret_cast<void*>(connectToKDX)},
        {"deinitLowLevel", "()Z", reinterpret_cast<void*>(deinitLowLevel)},
};

const JNINativeMethod kCmdThreadMethods[] = {
        {"scanEnable", "()I", reinterpret_cast<void*>(scanEnable)},
        {"scanDisable", "()I", reinterpret_cast<void*>(scanDisable)},
};

// A missing field leaves its id null (read as a null path) and no exception behind.
jfieldID staticStringField(JNIEnv* env, jclass clazz, const char* name) {
    jfieldID field = env->GetStaticFieldID(clazz, name, "Ljava/lang/String;");
    // The pending NoSuchFieldError has to be cleared, because further JNI calls are not allowed
    // while an exception is pending.
    if (field == nullptr) env->ExceptionClear();
    return field;
}

} // namespace

int register_scanner_GenericKDXScanner(JNIEnv* env) {
    jclass clazz = env->FindClass(kScannerClass);
    if (clazz == nullptr) {
        env->ExceptionClear(); // the library still loads, without natives
        return -1;
    }
    // A global reference is kept because the local one from FindClass is deleted below and would
    // not outlive this call.
    gScannerClass = static_cast<jclass>(env->NewGlobalRef(clazz));
    gSector0Field = staticStringField(env, clazz, "sSector0Path");
    gSector1Field = staticStringField(env, clazz, "sSector1Path");
    env->DeleteLocalRef(clazz);
    // The result of this first registration is not checked; only the KDXCmdThread registration
    // decides the return value.
    jniRegisterNativeMethods(env, kScannerClass, kScannerMethods, NELEM(kScannerMethods));
    return jniRegisterNativeMethods(env, kCmdThreadClass, kCmdThreadMethods,
                                    NELEM(kCmdThreadMethods));
}

int unregister_scanner_GenericKDXScanner(JNIEnv*) {
    // env is not used, so this also works when JNI_OnUnload failed to obtain one.
    scantokdx::destroyCameraStub();
    return 0;
}

} // namespace android
