// Win32 and Windows CE style handles, events, critical sections, threads and sleep on POSIX
// threads and the platform's event objects. The updater itself uses only Sleep.
#pragma once

#include <pthread.h>

#include "cv/event.h"
#include "cv/export.h"

namespace win_unix_syncro {

constexpr unsigned long INFINITE = 0xFFFFFFFF;
constexpr unsigned long WAIT_OBJECT_0 = 0;
constexpr unsigned long WAIT_TIMEOUT = 258;
constexpr unsigned long WAIT_FAILED = 0xFFFFFFFF;

enum W32_kind : int { kEvent = 0, kThread = 1, kFile = 2, kClosed = 3 };

// The join of a thread, shared by every handle of the thread and every wait in progress on it.
struct ThreadJoin;

// The object behind a handle; the kind decides which fields are used.
struct W32_handle_ {
    int kind = kClosed;
    // event
    cv_event* event = nullptr;
    // thread
    pthread_t thread{};
    unsigned char suspended = 0;
    pthread_mutex_t suspend_mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t suspend_cond = PTHREAD_COND_INITIALIZER;
    ThreadJoin* join = nullptr; // the handle's share
    // file
    int fd = -1;
};
using HANDLE = W32_handle_*;

struct _CRITICAL_SECTION {
    pthread_mutex_t mutex;
};

// Suspends the calling thread for `ms` milliseconds (platform sleep).
CV_EXPORT void Sleep(unsigned long ms);

CV_EXPORT HANDLE CreateEvent(void* attributes, int manualReset, int initialState, const char* name);
CV_EXPORT int SetEvent(HANDLE handle);
CV_EXPORT int ResetEvent(HANDLE handle);

// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. Any number of threads may wait on the handles of
// one thread: the first joins the thread, the others return when that join has ended. A wait holds
// every thread of its array from its start, so any of its handles may be closed while it is in
// progress: the wait still joins each thread and answers once all have ended.
CV_EXPORT unsigned long WaitForSingleObject(HANDLE handle, unsigned long ms);
CV_EXPORT unsigned long WaitForMultipleObjects(unsigned long count, HANDLE* handles, int bWaitAll,
                                               unsigned long ms);
CV_EXPORT unsigned long internalWaitForMultipleEvents(unsigned long count, HANDLE* handles,
                                                      int bWaitAll, unsigned long ms);
CV_EXPORT unsigned long internalWaitForMultipleThreads(unsigned long count, HANDLE* handles,
                                                       int bWaitAll, unsigned long ms);

CV_EXPORT void InitializeCriticalSection(_CRITICAL_SECTION* cs);
CV_EXPORT void EnterCriticalSection(_CRITICAL_SECTION* cs);
CV_EXPORT void LeaveCriticalSection(_CRITICAL_SECTION* cs);
CV_EXPORT void DeleteCriticalSection(_CRITICAL_SECTION* cs);

// Only flags 0 (create and run) are supported.
CV_EXPORT HANDLE CreateThread(void* attributes, unsigned long stackSize,
                              unsigned long (*start)(void*), void* parameter, unsigned long flags,
                              unsigned long* threadId);
// Waits in progress on the thread of a thread handle, through any of its handles (0 for another
// kind).
int threadWaiters(HANDLE handle);
// A new handle of the calling thread on every call; all handles of a thread share its join.
// Closing the last handle of a thread the layer did not make detaches nothing.
CV_EXPORT HANDLE GetCurrentThread();
// Set / clear the suspend flag only: 1, or -1 for null or another kind.
CV_EXPORT int SuspendThread(HANDLE handle);
CV_EXPORT int ResumeThread(HANDLE handle);
// 0 and 1 the highest, 2 to 4 the middle, 5 to 7 the lowest priority of the thread's policy,
// any other value the middle; 1, or 0 for null or another kind.
CV_EXPORT int CeSetThreadPriority(HANDLE handle, int priority);
CV_EXPORT int SetThreadPriority(HANDLE handle, int priority);
CV_EXPORT int GetThreadPriority(HANDLE handle);
// The scheduling priority of a Windows CE `priority` within [lowest, highest].
int schedPriorityFor(int priority, int lowest, int highest);
CV_EXPORT int CeGetThreadPriority(HANDLE handle);
CV_EXPORT int CeGetThreadQuantum(HANDLE handle);
CV_EXPORT int CeSetPowerOnEvent(HANDLE handle);

CV_EXPORT int InterruptInitialize(unsigned long id, HANDLE event, void* data, unsigned long size);
CV_EXPORT void InterruptDone(unsigned long id);
CV_EXPORT void InterruptDisable(unsigned long id);
CV_EXPORT void SetInterruptEvent(unsigned long id);

CV_EXPORT int CloseHandle(HANDLE handle);

} // namespace win_unix_syncro
