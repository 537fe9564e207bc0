// Natives of com.corvane.testing.FakeNl80211: the shared fake nl80211 family for tests in a JVM
// (test code, never staged). Bound by their exported names.
#include <jni.h>

#include <memory>
#include <mutex>
#include <vector>

#include "cvtest/fake_nl80211.h"
#include "jni_arrays.h"

namespace {

using cvtest::jni::byteArray;
using cvtest::jni::bytes;

// Here the mutex guards only the pointer; calls on the fake run on a copy taken by fake().
std::mutex gMutex;
std::shared_ptr<cvtest::FakeNl80211> gFake; // guarded by gMutex, kept for the JVM's life

// Null before install; every caller then does nothing or returns an empty result.
std::shared_ptr<cvtest::FakeNl80211> fake() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gFake;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeNl80211_install(JNIEnv*, jclass,
                                                                    jint familyId) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Unlike the hardware installs, each call replaces the fake; an older one stays alive while a
    // thread still holds a copy from fake().
    gFake = cvtest::FakeNl80211::install(static_cast<uint16_t>(familyId));
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeNl80211_unknownFamily(JNIEnv*, jclass) {
    if (auto f = fake()) f->unknownFamily();
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeNl80211_failConnect(JNIEnv*, jclass,
                                                                        jint error) {
    if (auto f = fake()) f->failConnect(error);
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeNl80211_answer(JNIEnv* env, jclass,
                                                                   jint command,
                                                                   jobjectArray messages) {
    std::vector<std::vector<uint8_t>> payloads;
    // Each element is copied and its local reference deleted at once, so a long array does not
    // fill the JNI local reference table; the payloads are dropped when no fake is installed.
    for (jsize i = 0; i < env->GetArrayLength(messages); ++i) {
        auto message = static_cast<jbyteArray>(env->GetObjectArrayElement(messages, i));
        payloads.push_back(bytes(env, message));
        env->DeleteLocalRef(message);
    }
    if (auto f = fake()) f->answer(static_cast<uint8_t>(command), std::move(payloads));
}

JNIEXPORT void JNICALL Java_com_corvane_testing_FakeNl80211_fail(JNIEnv*, jclass, jint command,
                                                                 jint error) {
    if (auto f = fake()) f->fail(static_cast<uint8_t>(command), error);
}

JNIEXPORT jobjectArray JNICALL Java_com_corvane_testing_FakeNl80211_requests(JNIEnv* env, jclass,
                                                                             jint command) {
    std::vector<std::vector<uint8_t>> payloads;
    if (auto f = fake()) {
        // Only requests whose command equals the argument are kept, in the order the fake recorded
        // them.
        for (const auto& request : f->requests()) {
            if (request.command() == command) payloads.push_back(request.payload);
        }
    }
    // The byte[] class is needed to make the result array; both it and each element's local
    // reference are released, leaving only the result for the caller.
    jclass byteArrayClass = env->FindClass("[B");
    jobjectArray result =
            env->NewObjectArray(static_cast<jsize>(payloads.size()), byteArrayClass, nullptr);
    for (size_t i = 0; i < payloads.size(); ++i) {
        jbyteArray element = byteArray(env, payloads[i]);
        env->SetObjectArrayElement(result, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    env->DeleteLocalRef(byteArrayClass);
    return result;
}

} // extern "C"
