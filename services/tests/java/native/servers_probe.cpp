// Test support for the Java tests of libcorvane_servers (com.corvane.server.ServersProbe): the
// exported translation tables of the loaded library, and the radio daemon stand-in's path.
#include <dlfcn.h>
#include <jni.h>

#include <string>

extern "C" JNIEXPORT jintArray JNICALL Java_com_corvane_server_ServersProbe_table(JNIEnv* env,
                                                                                  jclass,
                                                                                  jstring name,
                                                                                  jint length) {
    // Only a library that the JVM has loaded already.
    void* library = dlopen("libcorvane_servers.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    const char* chars = env->GetStringUTFChars(name, nullptr);
    const std::string symbol = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(name, chars);
    const auto* table = static_cast<const jint*>(dlsym(library, symbol.c_str()));
    jintArray values = table ? env->NewIntArray(length) : nullptr;
    if (values) env->SetIntArrayRegion(values, 0, length, table);
    dlclose(library);
    return values;
}

extern "C" JNIEXPORT jstring JNICALL Java_com_corvane_server_ServersProbe_rild(JNIEnv* env,
                                                                               jclass) {
    return env->NewStringUTF(RILD);
}
