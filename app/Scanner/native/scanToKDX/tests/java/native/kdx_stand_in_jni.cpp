// Natives of the Java tests' KdxStandIn: the stand-in libKDX's records and scripts, reached
// from Java (test code, never staged). Loading this library loads the stand-in libKDX.so, which
// the bridge then finds by its name.
#include <dlfcn.h>
#include <jni.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nativehelper/JNIHelp.h>

#include "cv/device_root.h"
#include "cv/fake_device.h"
#include "cvtest/fake_kdx.h"
#include "spi_watch.h"

namespace {

namespace kdx = cvtest::kdx;
using kdx::Setter;

const std::map<std::string, Setter> kSetters = {
        {"KDX_SetStorageInterface", Setter::Storage},
        {"KDX_SetScanengineI2CInterface", Setter::ScanengineI2C},
        {"KDX_SetBuffersAllocatorInterface", Setter::BuffersAllocator},
        {"KDX_SetScanengineUsartInterface", Setter::ScanengineUsart},
        {"KDX_SetScanengineSpiInterface", Setter::ScanengineSpi},
};

std::string setterName(Setter setter) {
    for (const auto& [name, value] : kSetters) {
        if (value == setter) return name;
    }
    return "?";
}

std::string text(JNIEnv* env, jstring string) {
    const char* chars = env->GetStringUTFChars(string, nullptr);
    std::string copy(chars);
    env->ReleaseStringUTFChars(string, chars);
    return copy;
}

void reset(JNIEnv*, jclass) {
    kdx::reset();
}

void setAnswer(JNIEnv* env, jclass, jstring setter, jint answer) {
    kdx::setAnswer(kSetters.at(text(env, setter)), answer);
}

// Each call as "<setter> <args...>".
jobjectArray calls(JNIEnv* env, jclass) {
    const std::vector<kdx::SetterCall> all = kdx::calls();
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray result = env->NewObjectArray(static_cast<jsize>(all.size()), stringClass, nullptr);
    for (size_t i = 0; i < all.size(); ++i) {
        std::string line = setterName(all[i].setter);
        for (int arg : all[i].args)
            line += " " + std::to_string(arg);
        jstring element = env->NewStringUTF(line.c_str());
        env->SetObjectArrayElement(result, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    return result;
}

// Opens the storage area read/write, writes `data` at `offset` and closes it, on libKDX's
// thread: the write's answer (-2 without an area).
jint writeStorage(JNIEnv* env, jclass, jint area, jlong offset, jbyteArray data) {
    std::vector<char> bytes(static_cast<size_t>(env->GetArrayLength(data)));
    env->GetByteArrayRegion(data, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<jbyte*>(bytes.data()));
    IKDX_StorageInterface* storage = kdx::storage(area);
    if (storage == nullptr) return -2;
    jint written = -2;
    kdx::runOnWorker([&] {
        if (storage->Open(1) != 1) return;
        written = storage->Write(static_cast<unsigned long>(offset), bytes.data(), bytes.size());
        storage->Close();
    });
    return written;
}

// The port the serial stub names, asked on libKDX's thread; null without a serial stub.
jstring usartPortName(JNIEnv* env, jclass) {
    IKDX_USART_ScanengineInterface* usart = kdx::usart();
    if (usart == nullptr) return nullptr;
    char name[64] = {};
    kdx::runOnWorker([&] { usart->GetUsartPortName(name); });
    return env->NewStringUTF(name);
}

// Watches the SPI stub's input lines, as libKDX does; each node gets a fake that signals its
// changes. True once every watcher reported a change.
jboolean watchSpiLines(JNIEnv*, jclass) {
    // Live for the whole process, like the watchers that may call them.
    static kdx::RecordingIoClient(&sClients)[3] = *new kdx::RecordingIoClient[1][3];
    static auto* const sFakes = new std::map<std::string, std::shared_ptr<cv::FakeDevice>>;
    for (const char* node : scantokdx::test::kSpiInputNodes) {
        if (sFakes->count(node) == 0) {
            (*sFakes)[node] = std::make_shared<cv::FakeDevice>();
            cv::registerFakeDevice(node, (*sFakes)[node]);
        }
    }
    return scantokdx::test::watchSpiLines(sClients, [](const char* node) {
        if (FILE* file = fopen(cv::devicePath(node).c_str(), "we")) {
            fputs("1\n", file);
            fclose(file);
        }
        sFakes->at(node)->notify();
    });
}

// libKDX's camera client and the buffers its camera script created; live for the whole
// process, like the stub that may notify the client.
kdx::RecordingCameraClient& cameraClient() {
    static kdx::RecordingCameraClient* const sClient = new kdx::RecordingCameraClient;
    return *sClient;
}

std::vector<void*>& cameraBuffers() {
    static auto* const sBuffers = new std::vector<void*>;
    return *sBuffers;
}

// Runs libKDX's camera script: {CI_Init's answer, each CreateBuffer's answer}.
jintArray setUpCamera(JNIEnv* env, jclass, jint width, jint height, jint createCalls) {
    const kdx::CameraSetUp setUp = kdx::setUpCamera(&cameraClient(), static_cast<KDX_DWORD>(width),
                                                    static_cast<KDX_DWORD>(height), createCalls);
    cameraBuffers() = setUp.buffers;
    std::vector<jint> answers{setUp.initAnswer};
    answers.insert(answers.end(), setUp.createAnswers.begin(), setUp.createAnswers.end());
    jintArray result = env->NewIntArray(static_cast<jsize>(answers.size()));
    env->SetIntArrayRegion(result, 0, static_cast<jsize>(answers.size()), answers.data());
    return result;
}

// CI_Start (start true) or CI_Stop on libKDX's thread: its answer, -2 without a camera.
jint switchCamera(bool start) {
    IKDX_CameraInterface* const camera = kdx::camera();
    if (camera == nullptr) return -2;
    jint answer = -2;
    kdx::runOnWorker([&] { answer = start ? camera->CI_Start() : camera->CI_Stop(); });
    return answer;
}

jint startCamera(JNIEnv*, jclass) {
    return switchCamera(true);
}

jint stopCamera(JNIEnv*, jclass) {
    return switchCamera(false);
}

// CI_AcquireFrame with the script's buffer `index`, on libKDX's thread.
void acquireFrame(JNIEnv*, jclass, jint index) {
    IKDX_CameraInterface* const camera = kdx::camera();
    if (camera == nullptr || index < 0 || static_cast<size_t>(index) >= cameraBuffers().size())
        return;
    void* const buffer = cameraBuffers()[static_cast<size_t>(index)];
    kdx::runOnWorker([&] { camera->CI_AcquireFrame(buffer); });
}

jint frameNotifications(JNIEnv*, jclass) {
    return static_cast<jint>(cameraClient().notifications().size());
}

// Whether every notification named the stub libKDX got as its I2C interface.
jboolean notifiedByI2cView(JNIEnv*, jclass) {
    for (const auto& notification : cameraClient().notifications()) {
        if (notification.source != kdx::i2c()) return JNI_FALSE;
    }
    return JNI_TRUE;
}

// The first `length` bytes of the script's buffer `index`; null without it.
jbyteArray buffer(JNIEnv* env, jclass, jint index, jint length) {
    if (index < 0 || static_cast<size_t>(index) >= cameraBuffers().size() || length < 0)
        return nullptr;
    jbyteArray bytes = env->NewByteArray(length);
    env->SetByteArrayRegion(bytes, 0, length,
                            static_cast<const jbyte*>(cameraBuffers()[static_cast<size_t>(index)]));
    return bytes;
}

// I2C_Write on libKDX's thread: its answer, -2 without an I2C interface.
jint i2cWrite(JNIEnv* env, jclass, jint address, jbyteArray data) {
    IKDX_I2CInterface* const i2c = kdx::i2c();
    if (i2c == nullptr) return -2;
    std::vector<KDX_BYTE> bytes(static_cast<size_t>(env->GetArrayLength(data)));
    env->GetByteArrayRegion(data, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<jbyte*>(bytes.data()));
    jint answer = -2;
    kdx::runOnWorker([&] {
        answer = i2c->I2C_Write(static_cast<KDX_BYTE>(address), bytes.data(),
                                static_cast<KDX_DWORD>(bytes.size()), 0);
    });
    return answer;
}

// I2C_Read of `length` bytes on libKDX's thread: the bytes, null when the read failed.
jbyteArray i2cRead(JNIEnv* env, jclass, jint address, jint length) {
    IKDX_I2CInterface* const i2c = kdx::i2c();
    if (i2c == nullptr || length < 0) return nullptr;
    std::vector<KDX_BYTE> bytes(static_cast<size_t>(length));
    jint answer = -1;
    kdx::runOnWorker([&] {
        answer = i2c->I2C_Read(static_cast<KDX_BYTE>(address), bytes.data(),
                               static_cast<KDX_DWORD>(bytes.size()), 0);
    });
    if (answer != 1) return nullptr;
    jbyteArray result = env->NewByteArray(length);
    env->SetByteArrayRegion(result, 0, length, reinterpret_cast<const jbyte*>(bytes.data()));
    return result;
}

// What the VM does when it unloads libscanToKDX: call its JNI_OnUnload. This VM never unloads
// it by itself (the bridge holds a global reference to its scanner class).
void callBridgeOnUnload(JNIEnv* env, jclass) {
    void* const bridge = dlopen("libscanToKDX.so", RTLD_NOW | RTLD_NOLOAD);
    if (bridge == nullptr) return;
    auto onUnload = reinterpret_cast<void (*)(JavaVM*, void*)>(dlsym(bridge, "JNI_OnUnload"));
    JavaVM* vm = nullptr;
    if (onUnload != nullptr && env->GetJavaVM(&vm) == JNI_OK) onUnload(vm, nullptr);
    dlclose(bridge);
}

const JNINativeMethod kBridgeLibraryMethods[] = {
        {"callOnUnload", "()V", reinterpret_cast<void*>(callBridgeOnUnload)},
};

const JNINativeMethod kMethods[] = {
        {"reset", "()V", reinterpret_cast<void*>(reset)},
        {"setAnswer", "(Ljava/lang/String;I)V", reinterpret_cast<void*>(setAnswer)},
        {"calls", "()[Ljava/lang/String;", reinterpret_cast<void*>(calls)},
        {"writeStorage", "(IJ[B)I", reinterpret_cast<void*>(writeStorage)},
        {"usartPortName", "()Ljava/lang/String;", reinterpret_cast<void*>(usartPortName)},
        {"watchSpiLines", "()Z", reinterpret_cast<void*>(watchSpiLines)},
        {"setUpCamera", "(III)[I", reinterpret_cast<void*>(setUpCamera)},
        {"startCamera", "()I", reinterpret_cast<void*>(startCamera)},
        {"stopCamera", "()I", reinterpret_cast<void*>(stopCamera)},
        {"acquireFrame", "(I)V", reinterpret_cast<void*>(acquireFrame)},
        {"frameNotifications", "()I", reinterpret_cast<void*>(frameNotifications)},
        {"notifiedByI2cView", "()Z", reinterpret_cast<void*>(notifiedByI2cView)},
        {"buffer", "(II)[B", reinterpret_cast<void*>(buffer)},
        {"i2cWrite", "(I[B)I", reinterpret_cast<void*>(i2cWrite)},
        {"i2cRead", "(II)[B", reinterpret_cast<void*>(i2cRead)},
};

} // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return -1;
    if (jniRegisterNativeMethods(env, "com/corvane/scanner/KdxStandIn", kMethods,
                                 NELEM(kMethods)) != 0 ||
        jniRegisterNativeMethods(env, "com/corvane/scanner/BridgeLibrary", kBridgeLibraryMethods,
                                 NELEM(kBridgeLibraryMethods)) != 0) {
        return -1;
    }
    return JNI_VERSION_1_4;
}
