// Natives of com.corvane.testing.FakeCameraService, FakeI2cEngine, FakeImagerEngine, HwModules
// and VirtualClock: the shared fake camera service, fake I2C engines, module placement and the
// platform's virtual clock, for tests in a JVM (test code, never staged). Bound by their exported
// names, so a jar may hold any of the classes.
#include <jni.h>
#include <stdio.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_camera_service.h"
#include "cvtest/fake_i2c_engine.h"
#include "cvtest/fake_imager_engine.h"
#include "cvtest/hw_modules.h"
#include "jni_arrays.h"

namespace {

using cvtest::jni::byteArray;
using cvtest::jni::bytes;
using cvtest::jni::stringArray;
using cvtest::jni::text;

// Installed on first use, kept for the JVM's life (frames may still be on their way at exit).
cvtest::FakeCameraService& cameras() {
    // The service is created with new and never deleted, so no destructor of it runs at exit; a
    // function-local static is built once even when several Java threads make the first call at
    // the same time.
    static cvtest::FakeCameraService* const sService = new cvtest::FakeCameraService;
    return *sService;
}

// The lock guards only reading and setting the pointer; calls on the engine run after it is
// released, on a copy of the shared pointer.
std::mutex gI2cMutex;
std::shared_ptr<cvtest::FakeI2cEngine> gI2c; // guarded by gI2cMutex, kept for the JVM's life

// Returns a copy taken under the lock, so a caller keeps the engine alive without holding
// gI2cMutex; it is null until FakeI2cEngine.install has run, and every caller here turns null into
// doing nothing or an empty result.
std::shared_ptr<cvtest::FakeI2cEngine> i2c() {
    std::lock_guard<std::mutex> lock(gI2cMutex);
    return gI2c;
}

std::mutex gImagerMutex;
std::shared_ptr<cvtest::FakeImagerEngine>
        gImager; // guarded by gImagerMutex, kept for the JVM's life

// Same pattern as i2c(): a copy taken under gImagerMutex, null before FakeImagerEngine.install.
std::shared_ptr<cvtest::FakeImagerEngine> imager() {
    std::lock_guard<std::mutex> lock(gImagerMutex);
    return gImager;
}

// Messages as "write 5c: 40 24 4e 4e" or "read 5c: 40 80 ...".
std::vector<std::string> messageLines(const std::vector<cvtest::I2cMessage>& messages) {
    // One line per message, e.g. a write to address 0x5c of the bytes 0x40 0x24 becomes "write 5c:
    // 40 24"; each byte adds exactly three characters, since a uint8_t always prints as two hex
    // digits, which with the space and the terminator fill hex[4].
    std::vector<std::string> lines;
    for (const cvtest::I2cMessage& m : messages) {
        char head[32];
        snprintf(head, sizeof(head), "%s %02x:", m.isRead() ? "read" : "write", m.addr);
        std::string line = head;
        for (uint8_t b : m.bytes) {
            char hex[4];
            snprintf(hex, sizeof(hex), " %02x", b);
            line += hex;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeCameraService_addCamera(JNIEnv* env, jclass,
                                                                            jint id,
                                                                            jstring sizes) {
    // A null Java string reaches addCamera as nullptr, not as an empty string; the std::string
    // from text() lives until the end of the statement, so c_str() stays valid for the call.
    cameras().addCamera(id, sizes ? text(env, sizes).c_str() : nullptr);
}

JNIEXPORT jobjectArray JNICALL Java_com_corvane_testing_FakeCameraService_connects(JNIEnv* env,
                                                                                   jclass) {
    std::vector<std::string> lines;
    // Each connect becomes "id client uid accepted", e.g. camera 0, client "scan", uid 1000,
    // accepted gives "0 scan 1000 true".
    for (const cvtest::FakeCameraService::Connect& c : cameras().connects()) {
        lines.push_back(std::to_string(c.cameraId) + " " + c.clientName + " " +
                        std::to_string(c.uid) + " " + (c.accepted ? "true" : "false"));
    }
    return stringArray(env, lines);
}

JNIEXPORT jboolean JNICALL Java_com_corvane_testing_FakeCameraService_connected(JNIEnv*, jclass,
                                                                                jint id) {
    return cameras().connected(id);
}

JNIEXPORT jboolean JNICALL Java_com_corvane_testing_FakeCameraService_previewRunning(JNIEnv*,
                                                                                     jclass,
                                                                                     jint id) {
    return cameras().previewRunning(id);
}

JNIEXPORT jint JNICALL Java_com_corvane_testing_FakeCameraService_startPreviewCalls(JNIEnv*, jclass,
                                                                                    jint id) {
    return cameras().startPreviewCalls(id);
}

JNIEXPORT jint JNICALL Java_com_corvane_testing_FakeCameraService_stopPreviewCalls(JNIEnv*, jclass,
                                                                                   jint id) {
    return cameras().stopPreviewCalls(id);
}

JNIEXPORT jint JNICALL Java_com_corvane_testing_FakeCameraService_disconnects(JNIEnv*, jclass,
                                                                              jint id) {
    return cameras().disconnects(id);
}

JNIEXPORT jintArray JNICALL Java_com_corvane_testing_FakeCameraService_callbackFlags(JNIEnv* env,
                                                                                     jclass,
                                                                                     jint id) {
    const std::vector<int> flags = cameras().callbackFlags(id);
    // The flags are copied into a jint vector first because SetIntArrayRegion takes jint values;
    // the Java array then gets its own copy.
    jintArray result = env->NewIntArray(static_cast<jsize>(flags.size()));
    std::vector<jint> values(flags.begin(), flags.end());
    env->SetIntArrayRegion(result, 0, static_cast<jsize>(values.size()), values.data());
    return result;
}

JNIEXPORT jstring JNICALL Java_com_corvane_testing_FakeCameraService_previewSize(JNIEnv* env,
                                                                                 jclass, jint id) {
    // NewStringUTF copies the characters before the temporary returned by previewSize() is
    // destroyed.
    return env->NewStringUTF(cameras().previewSize(id).c_str());
}

JNIEXPORT jboolean JNICALL Java_com_corvane_testing_FakeCameraService_sendPreviewFrame(
        JNIEnv*, jclass, jint id, jint width, jint height, jint seed) {
    // A zero or negative size is turned down here, before nv21Frame is asked to build a frame, and
    // Java sees false.
    if (width <= 0 || height <= 0) return JNI_FALSE;
    // The seed is cut to its low 8 bits: 257 gives the same frame as 1.
    return cameras().sendPreviewFrame(id,
                                      cvtest::nv21Frame(width, height, static_cast<uint8_t>(seed)));
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeI2cEngine_install(JNIEnv* env, jclass,
                                                                      jstring devicePath) {
    std::lock_guard<std::mutex> lock(gI2cMutex);
    // Only the first install creates the engine; later calls, even with another device path, are
    // ignored. The lock is held across install, so two racing calls still create one engine.
    if (gI2c == nullptr) gI2c = cvtest::FakeI2cEngine::install(text(env, devicePath).c_str());
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeI2cEngine_queueReply(JNIEnv* env, jclass,
                                                                         jbyteArray reply) {
    // Before install the reply is dropped without a sign to the caller.
    if (auto engine = i2c()) engine->queueReply(bytes(env, reply));
}

JNIEXPORT jobjectArray JNICALL Java_com_corvane_testing_FakeI2cEngine_messages(JNIEnv* env,
                                                                               jclass) {
    auto engine = i2c();
    // Without an engine the Java side gets an empty array rather than null.
    return stringArray(env, engine ? messageLines(engine->messages()) : std::vector<std::string>());
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeI2cEngine_clearMessages(JNIEnv*, jclass) {
    if (auto engine = i2c()) engine->clearMessages();
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_install(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(gImagerMutex);
    // As with the I2C engine, the first install wins and later calls change nothing.
    if (gImager == nullptr) gImager = cvtest::FakeImagerEngine::install();
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_setApplicationVersion(
        JNIEnv* env, jclass, jstring version) {
    if (auto engine = imager()) engine->setApplicationVersion(text(env, version));
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_setCompatibilityId(JNIEnv*, jclass,
                                                                                    jint id) {
    // Only the low 8 bits of the id are kept: 300 becomes 44.
    if (auto engine = imager()) engine->setCompatibilityId(static_cast<uint8_t>(id));
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_setCpldVersion(JNIEnv* env, jclass,
                                                                                jstring version) {
    auto engine = imager();
    if (engine == nullptr) return;
    // A null Java string clears the version (std::nullopt), which differs from setting an empty
    // string.
    if (version == nullptr) {
        engine->setCpldVersion(std::nullopt);
    } else {
        engine->setCpldVersion(text(env, version));
    }
}

// Mode numbers as the Java constants OFF, APPLICATION, BOOTLOADER, UPDATING.
JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_setMode(JNIEnv*, jclass,
                                                                         jint mode) {
    // The jint is cast straight to the enum, so the Java constants must carry the same numbers as
    // FakeImagerEngine::Mode.
    if (auto engine = imager()) engine->setMode(static_cast<cvtest::FakeImagerEngine::Mode>(mode));
}

JNIEXPORT jint JNICALL Java_com_corvane_testing_FakeImagerEngine_mode(JNIEnv*, jclass) {
    auto engine = imager();
    // -1 tells Java that no engine is installed.
    return engine ? static_cast<jint>(engine->mode()) : -1;
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_expectImage(JNIEnv* env, jclass,
                                                                             jbyteArray image,
                                                                             jstring version) {
    if (auto engine = imager()) engine->expectImage(bytes(env, image), text(env, version));
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_answerFrame(JNIEnv*, jclass,
                                                                             jint frame,
                                                                             jint code) {
    // The code is cut to 8 bits before it reaches the engine: 256 becomes 0.
    if (auto engine = imager()) engine->answerFrame(frame, static_cast<uint8_t>(code));
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_testing_FakeImagerEngine_image(JNIEnv* env, jclass) {
    auto engine = imager();
    return byteArray(env, engine ? engine->image() : std::vector<uint8_t>());
}

JNIEXPORT jstring JNICALL Java_com_corvane_testing_FakeImagerEngine_powerWrites(JNIEnv* env,
                                                                                jclass) {
    auto engine = imager();
    // The empty literal stands for "no engine"; otherwise the temporary string from powerWrites()
    // is copied before it is destroyed.
    return env->NewStringUTF(engine ? engine->powerWrites().c_str() : "");
}

JNIEXPORT jobjectArray JNICALL Java_com_corvane_testing_FakeImagerEngine_messages(JNIEnv* env,
                                                                                  jclass) {
    auto engine = imager();
    return stringArray(env, engine ? messageLines(engine->messages()) : std::vector<std::string>());
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_clearMessages(JNIEnv*, jclass) {
    if (auto engine = imager()) engine->clearMessages();
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeImagerEngine_setCpldIdCode(JNIEnv* env, jclass,
                                                                               jbyteArray id) {
    // The bytes are copied before the engine lookup; an id of any length other than four bytes is
    // ignored, as is a missing engine.
    const std::vector<uint8_t> code = bytes(env, id);
    auto engine = imager();
    if (engine == nullptr || code.size() != 4) return;
    engine->cpld().setIdCode({code[0], code[1], code[2], code[3]});
}

JNIEXPORT jbyteArray JNICALL Java_com_corvane_testing_FakeImagerEngine_cpldRows(JNIEnv* env,
                                                                                jclass) {
    auto engine = imager();
    // Without an engine Java gets an empty array.
    return byteArray(env, engine ? engine->cpld().rows(0) : std::vector<uint8_t>());
}

JNIEXPORT void JNICALL
Java_com_corvane_testing_FakeImagerEngine_silentFromBridgeCommand(JNIEnv*, jclass, jint command) {
    if (auto engine = imager()) engine->silentFromBridgeCommand(command);
}

JNIEXPORT void JNICALL Java_com_corvane_testing_VirtualClock_enable(JNIEnv*, jclass) {
    // The switch to the virtual clock applies to the whole process, not only to the calling test.
    cv_clock_set_virtual(1);
}

JNIEXPORT jlong JNICALL Java_com_corvane_testing_VirtualClock_nowNs(JNIEnv*, jclass) {
    // Java reads the clock through this; the value is passed on as a long of nanoseconds.
    return static_cast<jlong>(cv_clock_now_ns());
}

JNIEXPORT void JNICALL Java_com_corvane_testing_HwModules_linkStaged(JNIEnv*, jclass) {
    // A DeviceRoot made with its default constructor is passed as a temporary that lives only for
    // the call.
    cvtest::linkStagedModules(cvtest::DeviceRoot());
}

} // extern "C"
