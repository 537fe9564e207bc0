// The modem shutdown signal (18). Its handler only hands the request off: it writes one byte
// into a pipe. A thread started by the first call to startShutdownHandoff, kept for the life of
// the process, reads the pipe and runs the kept callback with 0, once per signal, in order.
#pragma once

#include <pthread.h>

namespace rha {

constexpr int kShutdownSignal = 18;

using ShutdownCallback = void (*)(int);

// Keeps `callback` (it replaces an earlier one; nullptr: a signal does nothing), creates the
// pipe and the thread on the first call, then installs the handler with restarting system
// calls. 0, or -1 with errno when the pipe, the thread or the handler cannot be set up.
int startShutdownHandoff(ShutdownCallback callback);

// The thread that runs the callback (for tests); valid after startShutdownHandoff succeeded.
pthread_t shutdownThread();

} // namespace rha
