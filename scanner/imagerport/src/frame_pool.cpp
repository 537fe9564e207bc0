/*
 * Holds the frame-buffer pool and the hand-off thread. allocateBuffers fills the first six entries
 * of gBuffers with page-aligned blocks, each descriptor holding the same address three times, and
 * bufferAt answers null until that has succeeded. requestFrame stores a buffer in gPending and
 * posts the semaphore; the thread wakes once per post and passes whatever gPending holds at that
 * moment, so a later request overwrites an earlier one not yet taken. stopHandOff sets the stop
 * flag before posting, so that wake-up ends the thread instead of handing a buffer over.
 */
#include "frame_pool.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include <log/log.h>

cv_device g_cvdev = {};

namespace imagerport {

cv_buffer gBuffers[kMaxBuffers] = {};

namespace {

bool gAllocated = false;

// Hand-off thread. The request and the stop flag cross threads; the rest is used by the
// callers' threads only.
sem_t gSemaphore;
pthread_t gThread;
bool gRunning = false;
void (*gHandOver)(void*) = nullptr;
std::atomic<void*> gPending{nullptr};
std::atomic<bool> gStop{false};

void* dqbuf_thread(void*) {
    for (;;) {
        int result;
        do {
            // Interrupted waits are retried; any other failure, or a wake-up with the stop flag
            // set, ends the thread.
            result = sem_wait(&gSemaphore);
        } while (result != 0 && errno == EINTR);
        if (result != 0 || gStop) {
            ALOGE("sem_wait failed with %d, force exit dqbuf_thread\n", result != 0 ? -errno : 0);
            return nullptr;
        }
        gHandOver(gPending.load());
    }
}

} // namespace

bool allocateBuffers(int width, int height) {
    ALOGD(" Allocate_dma_buffers \n");
    memset(gBuffers, 0, sizeof(gBuffers));
    if (width <= 0 || height <= 0) {
        ALOGE("allocate_dma_buffers h & w are not valid!");
        return false;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t bytes;
    // Refuses sizes whose byte count overflows or cannot be rounded up to a page; with 4096-byte
    // pages, 1000 x 1000 = 1,000,000 bytes becomes 245 pages = 1,003,520 bytes.
    if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &bytes) ||
        bytes > SIZE_MAX - page) {
        return false;
    }
    bytes = (bytes + page - 1) / page * page;
    for (uint32_t i = 0; i < kBufferCount; ++i) {
        void* buffer = nullptr;
        if (posix_memalign(&buffer, page, bytes) != 0) {
            releaseBuffers();
            return false;
        }
        gBuffers[i] = {buffer, buffer, buffer};
        // Set after the first buffer succeeds so a later failure's releaseBuffers clears it again;
        // releasing walks all 32 slots, and the unused ones hold null.
        gAllocated = true;
    }
    return true;
}

void releaseBuffers() {
    for (cv_buffer& b : gBuffers) {
        free(b.start);
        b = {};
    }
    gAllocated = false;
}

bool buffersAllocated() {
    return gAllocated;
}

void* bufferAt(int index) {
    if (!gAllocated || index < 0 || static_cast<uint32_t>(index) >= kBufferCount) return nullptr;
    return gBuffers[index].start;
}

HandOffStart startHandOff(void (*handOver)(void* buffer)) {
    gStop = false;
    gPending = nullptr;
    gHandOver = handOver;
    if (sem_init(&gSemaphore, 0, 0) != 0) return HandOffStart::kNoSemaphore;
    if (pthread_create(&gThread, nullptr, dqbuf_thread, nullptr) != 0) {
        sem_destroy(&gSemaphore);
        return HandOffStart::kNoThread;
    }
    gRunning = true;
    return HandOffStart::kStarted;
}

void stopHandOff() {
    if (!gRunning) return;
    gStop = true;
    sem_post(&gSemaphore);
    pthread_join(gThread, nullptr);
    sem_destroy(&gSemaphore);
    gPending = nullptr;
    gRunning = false;
}

bool handOffRunning() {
    return gRunning;
}

void requestFrame(void* buffer) {
    if (!gRunning) return;
    gPending = buffer;
    sem_post(&gSemaphore);
}

} // namespace imagerport
