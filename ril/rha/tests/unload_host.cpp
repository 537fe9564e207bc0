// A radio layer that loads the adaptation library (argv[1]), starts it, unloads it and then
// raises signal 18: prints "callback <argument>" once the kept callback ran (exit 0), or
// "no callback" (exit 1). What the library imports is defined here and does nothing. Runs only
// under a device root ($CV_DEVICE_ROOT).
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cv/export.h"

extern "C" {
CV_EXPORT void RILTrace(unsigned, const char*, ...) {}
CV_EXPORT const char* getConfigurationStr(int) {
    return "";
}
CV_EXPORT int getConfigurationInt(int) {
    return 0;
}
CV_EXPORT uint64_t GetTickCount(void) {
    return 0;
}
CV_EXPORT void msleep(unsigned) {}
}

namespace {

std::atomic<int> gArgument{-1};

void onShutdown(int argument) {
    gArgument = argument;
}

} // namespace

int main(int argc, char** argv) {
    // The library sets a property: never in the host's own store.
    const char* root = getenv("CV_DEVICE_ROOT");
    if (argc != 2 || root == nullptr || root[0] == '\0') return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto* init = reinterpret_cast<void (*)(void (*)(int))>(dlsym(library, "RHA_InitEx"));
    if (init == nullptr) return 2;
    init(onShutdown);
    dlclose(library);
    raise(18);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gArgument < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (gArgument < 0) {
        printf("no callback\n");
        return 1;
    }
    printf("callback %d\n", gArgument.load());
    return 0;
}
