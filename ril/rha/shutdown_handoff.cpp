#include "shutdown_handoff.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace rha {

namespace {

std::atomic<ShutdownCallback> gCallback{nullptr};

// Set once by the first successful start, never changed nor closed: the handler and the
// thread use them for the life of the process.
std::atomic<int> gWriteFd{-1};
int gReadFd = -1;
pthread_t gThread;
std::mutex gStartMutex;
bool gStarted = false; // guarded by gStartMutex

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the descriptor");

void onShutdownSignal(int signum) {
    if (signum != kShutdownSignal) return;
    const int saved = errno;
    const int fd = gWriteFd.load();
    const char request = 0;
    if (fd >= 0) {
        // A failed write finds the pipe full of requests already: nothing else to do here.
        const ssize_t ignored = write(fd, &request, 1);
        (void)ignored;
    }
    errno = saved;
}

void* runShutdownRequests(void*) {
    char request;
    for (;;) {
        const ssize_t n = read(gReadFd, &request, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return nullptr;
        const ShutdownCallback callback = gCallback.load();
        if (callback != nullptr) callback(0);
    }
}

// The pipe and the thread; the thread starts with every signal blocked, so signals go to the
// radio layer's own threads.
int startThreadLocked() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    if (fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        errno = error;
        return -1;
    }
    gReadFd = fds[0];
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const int error = pthread_create(&gThread, nullptr, runShutdownRequests, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        close(fds[0]);
        close(fds[1]);
        gReadFd = -1;
        errno = error;
        return -1;
    }
    pthread_detach(gThread);
    gWriteFd = fds[1];
    gStarted = true;
    return 0;
}

} // namespace

int startShutdownHandoff(ShutdownCallback callback) {
    gCallback = callback;
    {
        std::lock_guard<std::mutex> lock(gStartMutex);
        if (!gStarted && startThreadLocked() != 0) return -1;
    }
    struct sigaction action = {};
    action.sa_handler = onShutdownSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(kShutdownSignal, &action, nullptr);
}

pthread_t shutdownThread() {
    return gThread;
}

} // namespace rha
