// Natives of the Java tests' KdxStandIn: the stand-in libKDX's records and scripts, reached
// from Java (test code, never staged). Loading this library loads the stand-in libKDX.so, which
// the bridge then finds by its name.
#include <jni.h>
#include <stdio.h>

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

const JNINativeMethod kMethods[] = {
        {"reset", "()V", reinterpret_cast<void*>(reset)},
        {"setAnswer", "(Ljava/lang/String;I)V", reinterpret_cast<void*>(setAnswer)},
        {"calls", "()[Ljava/lang/String;", reinterpret_cast<void*>(calls)},
        {"writeStorage", "(IJ[B)I", reinterpret_cast<void*>(writeStorage)},
        {"usartPortName", "()Ljava/lang/String;", reinterpret_cast<void*>(usartPortName)},
        {"watchSpiLines", "()Z", reinterpret_cast<void*>(watchSpiLines)},
};

} // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return -1;
    jniRegisterNativeMethods(env, "com/corvane/scanner/KdxStandIn", kMethods, NELEM(kMethods));
    return JNI_VERSION_1_4;
}
