#include "cvtest/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace cvtest {

namespace {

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

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> ptrs;
    for (std::string& s : strings)
        ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    return ptrs;
}

} // namespace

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

std::vector<std::string> targetCommand(const std::vector<std::string>& argv) {
    std::vector<std::string> command;
    if (CV_TEST_EMULATOR[0] != '\0') command.push_back(CV_TEST_EMULATOR);
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

ChildResult runChild(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env) {
    return runHostProgram(targetCommand(argv), env);
}

ChildResult runHostProgram(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
    return ChildProcess(argv, env).stop(0);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = mergedEnvironment(env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(envStrings);

    mPid = fork();
    if (mPid < 0) throw std::runtime_error("fork");
    if (mPid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    mOut = out[0];
    mErr = err[0];
}

ChildProcess::~ChildProcess() {
    if (mPid > 0) stop(SIGKILL);
}

ChildResult ChildProcess::stop(int signal) {
    if (signal != 0) kill(mPid, signal);
    ChildResult result;
    pollfd fds[2] = {{mOut, POLLIN, 0}, {mErr, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

} // namespace cvtest
