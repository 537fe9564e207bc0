// Runs programs in child processes: a handle for programs that run alongside the test (read
// their output as it arrives, signal them, reap them within a time limit), and runChild for a
// program that runs to its end.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cvtest/log_capture.h"

namespace cvtest {

struct ChildResult {
    int exitCode = -1;     // -1 when the child did not exit normally
    int signal = 0;        // the signal that ended it, if any
    bool timedOut = false; // runChild: the time limit passed and the child was killed
    std::string out;
    std::string err;
    // Android log lines the child wrote to standard error (liblog's host logger).
    std::vector<LogLine> log() const;
};

struct ChildOptions {
    // Added to (or replacing) the test process's environment; {"CV_DEVICE_ROOT", root.dir()}
    // gives the child its own tree.
    std::map<std::string, std::string> env;
    // Resource limits (resource, soft and hard value) set before the program starts.
    std::vector<std::pair<int, rlim_t>> limits;
    // Signals ignored when the program starts (an ignored signal stays ignored across exec).
    std::vector<int> ignoredSignals;
    // The program leads a session of its own with no controlling terminal, as a service does.
    bool newSession = false;
};

// One child process, owned by the handle: a child still running when the handle goes away is
// killed and reaped. Standard input is /dev/null; standard output and error are collected.
class Child {
  public:
    using Milliseconds = std::chrono::milliseconds;

    // A program of this build: through the build's emulator when the build is for another
    // machine (the 32-bit ARM target under qemu-arm).
    static Child start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // A program of the host itself (nm, readelf), never through the emulator.
    static Child startHost(const std::vector<std::string>& argv, const ChildOptions& options = {});

    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return mPid; }
    // Waits until `text` appears in standard output (error) after the end of the previous
    // match in that stream; false when the stream ends or `timeout` passes first.
    bool waitForOutput(std::string_view text, Milliseconds timeout);
    bool waitForError(std::string_view text, Milliseconds timeout);
    // Everything read so far.
    const std::string& out() const { return mStreams[0].text; }
    const std::string& err() const { return mStreams[1].text; }

    // Sends `signal` to a child that has not been reaped yet.
    void kill(int signal);
    // Waits for the child to end, reaps it and reads what it left in its streams; false when
    // `timeout` passes first (the child is left running).
    bool wait(Milliseconds timeout);
    // Exit status and output; after wait() succeeded.
    ChildResult result() const;

  private:
    struct Stream {
        int fd = -1; // ours, non-blocking; -1 once the child's end is closed
        std::string text;
        size_t matchEnd = 0;
    };

    Child(const std::vector<std::string>& argv, const ChildOptions& options);
    bool waitFor(Stream& stream, std::string_view text, Milliseconds timeout);
    // Reads what arrives on the open streams until `deadline` or until something arrived.
    void pump(std::chrono::steady_clock::time_point deadline);
    void drain(Stream& stream);
    bool reap(int flags);

    pid_t mPid = -1;
    int mStatus = 0; // set when reaped (mPid is -1 then)
    Stream mStreams[2];
};

// Runs a program of this build to its end. A child still running after `timeout` is killed
// and reaped; the result says so and the current test fails.
ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs a program of the host itself (nm, readelf), never through the emulator; the same limit.
ChildResult runHostProgram(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env = {},
                           std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs `action` in a forked child that leads a session of its own with no controlling terminal;
// true when the child has a controlling terminal after it (a terminal it opened became one).
bool takesControllingTerminal(const std::function<void()>& action);

// The command line that starts a program of this build: the emulator first, when there is one.
std::vector<std::string> targetCommand(const std::vector<std::string>& argv);

} // namespace cvtest
