/*
 * Starts and supervises child processes for tests. A Child forks and execs a command with stdin on
 * /dev/null and stdout and stderr on non-blocking pipes, and can apply resource limits, a new
 * session and ignored signals. While a test waits for text or for the child to end, the parent
 * polls both pipes into per-stream text buffers. wait checks for the child's exit every 10 ms and
 * drains the pipes once it has been reaped; result and the destructor depend on that reaped state.
 * runChild and runHostProgram run a command to its end under a timeout, killing it and failing the
 * current test when the time runs out.
 */
#include "cvtest/child.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX's process environment, read so the child inherits the parent's variables.
extern char** environ;

namespace cvtest {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a waiting handle looks whether its child has ended.
constexpr std::chrono::milliseconds kReapInterval(10);

// Maps a host-logger priority letter to the Android priority constant; any other letter gives
// ANDROID_LOG_UNKNOWN.
int priorityOf(char letter) {
    switch (letter) {
        case 'V':
            return ANDROID_LOG_VERBOSE;
        case 'D':
            return ANDROID_LOG_DEBUG;
        case 'I':
            return ANDROID_LOG_INFO;
        case 'W':
            return ANDROID_LOG_WARN;
        case 'E':
            return ANDROID_LOG_ERROR;
        case 'F':
            return ANDROID_LOG_FATAL;
        default:
            return ANDROID_LOG_UNKNOWN;
    }
}

// The parent environment overlaid with `extra`, where `extra` wins on a shared name. Entries
// without '=' are dropped. The result comes out sorted by name because it is built from a
// std::map.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : extra)
        merged[name] = value;
    std::vector<std::string> env;
    for (const auto& [name, value] : merged)
        env.push_back(name + "=" + value);
    return env;
}

// Null-terminated pointer array for execve. The pointers point into `strings`, so they stay valid
// only while that vector lives unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> ptrs;
    for (std::string& s : strings)
        ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    return ptrs;
}

// Appends strerror(errno), so errno must still hold the failing call's code when this is called.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + strerror(errno));
}

// Runs `child` to its end within `timeout`; past it the child is killed and reaped, and the
// current test fails.
ChildResult runToEnd(Child& child, const std::string& program, std::chrono::milliseconds timeout) {
    // If the timeout passes, the child gets SIGKILL and 10 s to be reaped. ADD_FAILURE records a
    // non-fatal gtest failure, and the result is still returned with timedOut set.
    if (child.wait(timeout)) return child.result();
    child.kill(SIGKILL);
    if (!child.wait(std::chrono::seconds(10))) throw std::runtime_error("cannot reap " + program);
    ChildResult result = child.result();
    result.timedOut = true;
    ADD_FAILURE() << program << " still ran after " << timeout.count() << " ms and was killed";
    return result;
}

} // namespace

// Lines that do not match the host-logger layout, such as plain stderr output, are skipped.
// Example: a line with tag "camera", letter E, a timestamp, a pid, a tid and the text "open
// failed" gives ERROR, "camera" and "open failed".
std::vector<LogLine> ChildResult::log() const {
    // liblog's host logger: "<tag> <P> MM-DD hh:mm:ss <pid> <tid> <text>"
    static const std::regex line(R"(^(.*) ([VDIWEF]) \d\d-\d\d \d\d:\d\d:\d\d +\d+ +\d+ (.*)$)");
    std::vector<LogLine> lines;
    std::istringstream in(err);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (std::regex_match(text, m, line)) {
            lines.push_back({priorityOf(m[2].str()[0]), m[1].str(), m[3].str()});
        }
    }
    return lines;
}

// CV_TEST_EMULATOR is a compile-time string. When it is non-empty it becomes the first word, so
// the target program runs under it; startHost skips this step.
std::vector<std::string> targetCommand(const std::vector<std::string>& argv) {
    std::vector<std::string> command;
    if (CV_TEST_EMULATOR[0] != '\0') command.push_back(CV_TEST_EMULATOR);
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

Child Child::start(const std::vector<std::string>& argv, const ChildOptions& options) {
    return Child(targetCommand(argv), options);
}

Child Child::startHost(const std::vector<std::string>& argv, const ChildOptions& options) {
    return Child(argv, options);
}

// Both pipes are close-on-exec, so after exec the child keeps only the copies made by dup2 onto
// fds 1 and 2. If the second pipe fails, the first is closed before throwing.
Child::Child(const std::vector<std::string>& argv, const ChildOptions& options) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        fail("pipe");
    }
    // The parent keeps only the read ends: index 0 is stdout and index 1 is stderr.
    mStreams[0].fd = out[0];
    mStreams[1].fd = err[0];
    // Everything the child needs is prepared before fork: the test process may have threads.
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = mergedEnvironment(options.env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(envStrings);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigset_t none;
    sigemptyset(&none);

    mPid = fork();
    // In the child, any setup failure exits with 127, the same code as a failed execve, so the
    // parent sees an exit code rather than an exception. Each limit is set as both its soft and
    // hard value. The signal mask is cleared so the program starts with no blocked signals
    // inherited from the forking thread.
    if (mPid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
            _exit(127);
        }
        for (const auto& [resource, value] : options.limits) {
            const rlimit limit{value, value};
            if (setrlimit(resource, &limit) != 0) _exit(127);
        }
        if (options.newSession && setsid() < 0) _exit(127);
        for (int signal : options.ignoredSignals)
            sigaction(signal, &ignore, nullptr);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // execve takes argp[0] as a path without a PATH search, so the first word must be a path
        // to the program.
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    // errno is saved before close can change it, then restored for fail("fork").
    const int forkErrno = errno;
    // Closing the parent's write ends lets read report end of file once the child and anything it
    // started have closed theirs.
    close(out[1]);
    close(err[1]);
    if (mPid < 0) {
        close(out[0]);
        close(err[0]);
        errno = forkErrno;
        fail("fork");
    }
    // Non-blocking, so drain stops at EAGAIN instead of waiting for more output.
    for (Stream& stream : mStreams)
        fcntl(stream.fd, F_SETFL, O_NONBLOCK);
}

// A child that was never reaped is killed and reaped here, retrying waitpid on EINTR.
Child::~Child() {
    if (mPid > 0) {
        ::kill(mPid, SIGKILL);
        while (waitpid(mPid, &mStatus, 0) < 0 && errno == EINTR) {
        }
    }
    for (Stream& stream : mStreams)
        if (stream.fd >= 0) close(stream.fd);
}

bool Child::waitForOutput(std::string_view text, Milliseconds timeout) {
    return waitFor(mStreams[0], text, timeout);
}

bool Child::waitForError(std::string_view text, Milliseconds timeout) {
    return waitFor(mStreams[1], text, timeout);
}

// Searches from the end of the previous match, so each match consumes its text; waiting twice for
// "ready" needs two occurrences. Returns false at the deadline, or once the stream has closed
// without a match.
bool Child::waitFor(Stream& stream, std::string_view text, Milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        const size_t at = stream.text.find(text, stream.matchEnd);
        if (at != std::string::npos) {
            stream.matchEnd = at + text.size();
            return true;
        }
        if (stream.fd < 0 || SteadyClock::now() >= deadline) return false;
        pump(deadline);
    }
}

void Child::kill(int signal) {
    // After reaping, the pid may belong to another process, so signalling is refused.
    if (mPid <= 0) throw std::logic_error("the child has been reaped");
    if (::kill(mPid, signal) != 0) fail("kill");
}

// True as soon as the child is reaped, whether now or earlier. Each pump lasts at most
// kReapInterval, so an exit is noticed even while the pipes stay silent.
bool Child::wait(Milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        if (mPid <= 0 || reap(WNOHANG)) {
            // What the child wrote is in the pipes now; a process it left behind may keep
            // them open, so only what is there is read.
            for (Stream& stream : mStreams)
                drain(stream);
            return true;
        }
        const auto now = SteadyClock::now();
        if (now >= deadline) return false;
        pump(std::min(deadline, now + kReapInterval));
    }
}

// exitCode is set only for a normal exit and signal only for a killing signal; the other one keeps
// its ChildResult default.
ChildResult Child::result() const {
    if (mPid > 0) throw std::logic_error("the child has not been reaped");
    ChildResult result;
    if (WIFEXITED(mStatus)) result.exitCode = WEXITSTATUS(mStatus);
    if (WIFSIGNALED(mStatus)) result.signal = WTERMSIG(mStatus);
    result.out = out();
    result.err = err();
    return result;
}

// A closed stream has fd -1, which poll ignores. On EINTR this returns early, and the callers loop
// and recheck their deadline.
void Child::pump(SteadyClock::time_point deadline) {
    pollfd fds[2];
    for (int i = 0; i < 2; ++i)
        fds[i] = {mStreams[i].fd, POLLIN, 0};
    // Example: a deadline 0.4 ms away gives left 0, so poll waits 1 ms. A deadline already passed
    // gives a negative left, clamped to a zero wait.
    const auto left =
            std::chrono::duration_cast<Milliseconds>(deadline - SteadyClock::now()).count();
    // Rounded up, so that a wait never spins with a zero time-out before its deadline.
    const int ready = poll(fds, 2, static_cast<int>(std::max<long long>(left + 1, 0)));
    if (ready < 0) {
        if (errno == EINTR) return;
        fail("poll");
    }
    for (int i = 0; i < 2; ++i)
        if (fds[i].revents != 0) drain(mStreams[i]);
}

// Reads until EAGAIN. End of file or any other error closes the fd and sets it to -1, which ends
// the loop and marks the stream closed for waitFor.
void Child::drain(Stream& stream) {
    while (stream.fd >= 0) {
        char buf[4096];
        const ssize_t n = read(stream.fd, buf, sizeof(buf));
        if (n > 0) {
            stream.text.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            close(stream.fd);
            stream.fd = -1;
        }
    }
}

// With WNOHANG this returns false while the child still runs. On success it stores the status and
// sets mPid to -1, which marks the child as reaped for result, kill and the destructor.
bool Child::reap(int flags) {
    int status = 0;
    pid_t done;
    while ((done = waitpid(mPid, &status, flags)) < 0 && errno == EINTR) {
    }
    if (done < 0) fail("waitpid");
    if (done == 0) return false;
    mStatus = status;
    mPid = -1;
    return true;
}

// Only the environment is set; the remaining options are left empty. argv.at(0) names the program
// in failure messages.
ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env,
                     std::chrono::milliseconds timeout) {
    Child child = Child::start(argv, {env, {}, {}});
    return runToEnd(child, argv.at(0), timeout);
}

// The forked child starts a new session, runs `action`, then exits with 1 if /dev/tty can be
// opened, which means the session gained a controlling terminal, and with 0 otherwise. Any other
// exit code, such as 127 from a failed setsid, or death by a signal, throws.
bool takesControllingTerminal(const std::function<void()>& action) {
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        if (setsid() < 0) _exit(127);
        action();
        _exit(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) >= 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        throw std::runtime_error("the session child did not end normally");
    }
    return WEXITSTATUS(status) == 1;
}

// The same as runChild, except the command runs without the emulator prefix.
ChildResult runHostProgram(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           std::chrono::milliseconds timeout) {
    Child child = Child::startHost(argv, {env, {}, {}});
    return runToEnd(child, argv.at(0), timeout);
}

} // namespace cvtest
