/*
 * Maps device paths into a host directory, so tests can lay out the files that the code under test
 * opens by device path. The root comes either from CV_DEVICE_ROOT, which must be absolute, or from
 * an explicit directory that is created on construction. subRoot makes a fresh, empty root under
 * .roots. Properties are plain files under /data/property in the root. FifoCapture opens a FIFO in
 * the root and collects whatever has been written to it without blocking.
 */
#include "cvtest/device_root.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace cvtest {

namespace {

std::string processRoot() {
    const char* env = getenv("CV_DEVICE_ROOT");
    if (env == nullptr || env[0] != '/') {
        throw std::runtime_error("CV_DEVICE_ROOT is not set: run tests through the test launcher");
    }
    return env;
}

} // namespace

DeviceRoot::DeviceRoot() : mDir(processRoot()) {}

DeviceRoot::DeviceRoot(std::string dir) : mDir(std::move(dir)) {
    fs::create_directories(mDir);
}

// Plain concatenation with no normalisation: devicePath must start with '/'. For example, root
// "/tmp/r" and "/dev/alarm" give "/tmp/r/dev/alarm", and ".." can climb out of the root.
std::string DeviceRoot::path(std::string_view devicePath) const {
    return mDir + std::string(devicePath);
}

// Creates any missing parent directories and replaces earlier content.
void DeviceRoot::write(std::string_view devicePath, std::string_view content) const {
    const fs::path file = path(devicePath);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string DeviceRoot::read(std::string_view devicePath) const {
    std::ifstream in(path(devicePath), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path(devicePath));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// symlink_status counts a link as existing even when its target does not.
bool DeviceRoot::exists(std::string_view devicePath) const {
    return fs::exists(fs::symlink_status(path(devicePath)));
}

void DeviceRoot::makeDir(std::string_view devicePath) const {
    fs::create_directories(path(devicePath));
}

void DeviceRoot::remove(std::string_view devicePath) const {
    fs::remove_all(path(devicePath));
}

// Any earlier file is removed first, because mkfifo fails on an existing path.
void DeviceRoot::makeFifo(std::string_view devicePath) const {
    const fs::path file = path(devicePath);
    fs::create_directories(file.parent_path());
    fs::remove(file);
    if (mkfifo(file.c_str(), 0666) != 0) throw std::runtime_error("mkfifo " + file.string());
}

// Writes through this link go to /dev/full, which fails them with ENOSPC.
void DeviceRoot::linkToDevFull(std::string_view devicePath) const {
    const fs::path file = path(devicePath);
    fs::create_directories(file.parent_path());
    fs::remove(file);
    fs::create_symlink("/dev/full", file);
}

void DeviceRoot::setProperty(std::string_view name, std::string_view value) const {
    write("/data/property/" + std::string(name), value);
}

// A missing property reads as an empty string, just like a property set to "".
std::string DeviceRoot::property(std::string_view name) const {
    const std::string file = "/data/property/" + std::string(name);
    return exists(file) ? read(file) : std::string();
}

// Removes whatever an earlier root of the same name left, then recreates the directory empty.
DeviceRoot DeviceRoot::subRoot(std::string_view name) const {
    const std::string dir = mDir + "/.roots/" + std::string(name);
    fs::remove_all(dir);
    return DeviceRoot(dir);
}

FifoCapture::FifoCapture(const DeviceRoot& root, std::string_view devicePath)
    // Read-write, so the FIFO always has a reader and never reports end of file.
    : mFd(open(root.path(devicePath).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
    if (mFd < 0) throw std::runtime_error("cannot open FIFO " + root.path(devicePath));
}

FifoCapture::~FifoCapture() {
    close(mFd);
}

// Reads until read returns 0 or -1. On an empty non-blocking FIFO read fails with EAGAIN, so this
// returns what is buffered now, possibly nothing.
std::string FifoCapture::take() {
    std::string data;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(mFd, buf, sizeof(buf))) > 0)
        data.append(buf, static_cast<size_t>(n));
    return data;
}

} // namespace cvtest
