// The frame-buffer pool (six page-aligned buffers) and the hand-off thread that gives the
// most recently requested buffer to the camera context.
#pragma once

#include "engine.h"

namespace imagerport {

constexpr uint32_t kBufferCount = 6;
constexpr int kMaxBuffers = 32;

extern cv_buffer gBuffers[kMaxBuffers];

// Six buffers of width x height bytes, rounded up to whole pages. Logs and answers false on
// failure, with nothing left allocated.
bool allocateBuffers(int width, int height);
void releaseBuffers();
bool buffersAllocated();
// The buffer at `index`, or nullptr outside the pool.
void* bufferAt(int index);

enum class HandOffStart { kStarted, kNoSemaphore, kNoThread };

// Starts the hand-off thread, which calls `handOver` with each requested buffer.
HandOffStart startHandOff(void (*handOver)(void* buffer));
// Ends the thread and waits for it.
void stopHandOff();
bool handOffRunning();
// Replaces the pending request and wakes the thread.
void requestFrame(void* buffer);

} // namespace imagerport
