// Runs a program in a child process and collects what it printed and logged.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "cvtest/log_capture.h"

namespace cvtest {

struct ChildResult {
    int exitCode = -1; // -1 when the child did not exit normally
    int signal = 0;    // the signal that ended it, if any
    std::string out;
    std::string err;
    // Android log lines the child wrote to standard error (liblog's host logger).
    std::vector<LogLine> log() const;
};

// Runs a program of this build: through the build's emulator when the build is for another
// machine (the 32-bit ARM target under qemu-arm). Standard input is /dev/null. `env` entries
// are added to (or replace) the test process's environment; pass
// {"CV_DEVICE_ROOT", root.dir()} to give the child its own tree.
ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env = {});

// Runs a program of the host itself (nm, readelf), never through the emulator.
ChildResult runHostProgram(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env = {});

// The command line that starts a program of this build: the emulator first, when there is one.
std::vector<std::string> targetCommand(const std::vector<std::string>& argv);

// A command (standard input and environment as for runChild; for a program of this build, pass
// targetCommand(argv)) that runs in the background until stop(). Its output is collected by
// stop(), so it should print little meanwhile.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env = {});
    ~ChildProcess(); // stops it if still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return mPid; }
    // Sends `signal` (none when 0) and collects what the command printed and how it ended.
    ChildResult stop(int signal = SIGTERM);

  private:
    pid_t mPid = -1;
    int mOut = -1;
    int mErr = -1;
};

} // namespace cvtest
