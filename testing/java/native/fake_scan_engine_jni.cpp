// Natives of com.corvane.testing.FakeScanEngine: the shared serial/SPI scan engine behind the
// unit's nodes, for tests in a JVM (test code, never staged). Bound by their exported names.
#include <jni.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cvtest/device_root.h"
#include "cvtest/scan_engine_adapters.h"
#include "jni_arrays.h"

namespace {

using Engine = cvtest::FakeScanEngine;

// Installed once, kept for the JVM's life.
std::mutex gMutex;
// Created by rootLocked on the first install and passed to whichever adapter is built, then kept.
std::unique_ptr<cvtest::DeviceRoot> gRoot;           // guarded by gMutex
// Only one of gSerial and gSpi is ever set. Both install natives build an adapter only while both
// are null, so the first install wins and every later install, of either kind, does nothing.
std::unique_ptr<cvtest::ScanEngineOnSerial> gSerial; // guarded by gMutex
std::unique_ptr<cvtest::ScanEngineOnSpi> gSpi;       // guarded by gMutex

// Returns the installed adapter's engine, serial first, or null before any install. Callers that
// get null do nothing or answer an empty result. The pointer stays valid after the lock is
// released, because no shown code resets an adapter once it is set.
cvtest::PoweredScanEngine* engine() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSerial != nullptr) return &gSerial->engine();
    if (gSpi != nullptr) return &gSpi->engine();
    return nullptr;
}

// The caller must hold gMutex. The root is built on the first call and reused after that.
const cvtest::DeviceRoot& rootLocked() {
    if (gRoot == nullptr) gRoot = std::make_unique<cvtest::DeviceRoot>();
    return *gRoot;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeScanEngine_installSerial(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSerial == nullptr && gSpi == nullptr) {
        gSerial = std::make_unique<cvtest::ScanEngineOnSerial>(rootLocked());
    }
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeScanEngine_installSpi(JNIEnv*, jclass,
                                                                          jint frameOffset) {
    std::lock_guard<std::mutex> lock(gMutex);
    // A negative offset is ignored, so the size_t cast never wraps; -1 would otherwise become
    // SIZE_MAX.
    if (gSerial == nullptr && gSpi == nullptr && frameOffset >= 0) {
        gSpi = std::make_unique<cvtest::ScanEngineOnSpi>(rootLocked(),
                                                         static_cast<size_t>(frameOffset));
    }
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeScanEngine_setProperty(JNIEnv* env, jclass,
                                                                           jint id,
                                                                           jbyteArray value) {
    // The Java bytes are copied out before any engine lookup, so the lambda uses only the C++
    // copy. The copy is made even when no engine is installed.
    const std::vector<uint8_t> copy = cvtest::jni::bytes(env, value);
    if (auto* e = engine())
        e->with([&](Engine& fake) {
            fake.setProperty(static_cast<uint16_t>(id), copy);
            return 0;
        });
}

// Fault numbers as the Java constants SILENT ... DEAD.
JNIEXPORT void JNICALL Java_com_corvane_testing_FakeScanEngine_fault(JNIEnv*, jclass, jint command,
                                                                     jint fault, jint nth,
                                                                     jint times) {
    // Only values from 0 to kDead's value reach the enum cast. Anything else is dropped before any
    // engine lookup.
    if (fault < 0 || fault > static_cast<jint>(Engine::Fault::kDead)) return;
    if (auto* e = engine())
        e->with([&](Engine& fake) {
            // The command is truncated to 16 bits, so 0x10005 becomes 5. nth and times are passed
            // through unchanged.
            fake.fault(static_cast<uint16_t>(command), static_cast<Engine::Fault>(fault), nth,
                       times);
            return 0;
        });
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_testing_FakeScanEngine_image(JNIEnv* env, jclass,
                                                                           jint fileType) {
    auto* e = engine();
    // With no engine, an empty Bytes becomes a zero-length Java array, not null. fileType is
    // truncated to 8 bits.
    const Engine::Bytes image = e != nullptr ? e->with([&](Engine& fake) {
        return fake.image(static_cast<uint8_t>(fileType));
    })
                                             : Engine::Bytes();
    return cvtest::jni::byteArray(env, image);
}

JNIEXPORT jobjectArray JNICALL Java_com_corvane_testing_FakeScanEngine_log(JNIEnv* env, jclass) {
    auto* e = engine();
    // Before any install, this answers an empty Java string array.
    const std::vector<std::string> lines =
            e != nullptr ? e->with([](Engine& fake) { return fake.log(); })
                         : std::vector<std::string>();
    return cvtest::jni::stringArray(env, lines);
}

} // extern "C"
