// A device tree for tests. The test launcher gives every test process an empty root of its
// own in $CV_DEVICE_ROOT; DeviceRoot fills it. Paths are device paths ("/sys/...").
#pragma once

#include <string>
#include <string_view>

namespace cvtest {

class DeviceRoot {
  public:
    // The test process's own root; fails the test when $CV_DEVICE_ROOT is not set.
    DeviceRoot();
    // Another tree in `dir` (created), e.g. for a child process.
    explicit DeviceRoot(std::string dir);

    const std::string& dir() const { return mDir; }
    std::string path(std::string_view devicePath) const;

    // Regular file with exactly `content`; parent directories are created.
    void write(std::string_view devicePath, std::string_view content) const;
    std::string read(std::string_view devicePath) const;
    bool exists(std::string_view devicePath) const;
    void makeDir(std::string_view devicePath) const;
    void remove(std::string_view devicePath) const;
    // A FIFO, to read back exactly what the code writes (see FifoCapture).
    void makeFifo(std::string_view devicePath) const;
    // Broken nodes: makeDir in place of a file (it opens for reading but every read fails,
    // and it does not open for writing), or a link to /dev/full (every write fails).
    void linkToDevFull(std::string_view devicePath) const;

    void setProperty(std::string_view name, std::string_view value) const;
    std::string property(std::string_view name) const;

    // A new, empty tree below this one.
    DeviceRoot subRoot(std::string_view name) const;

  private:
    std::string mDir; // set in ctor, never changes
};

// Holds a FIFO of the device tree open, so writers never block and nothing they write is lost.
class FifoCapture {
  public:
    FifoCapture(const DeviceRoot& root, std::string_view devicePath);
    ~FifoCapture();
    FifoCapture(const FifoCapture&) = delete;
    FifoCapture& operator=(const FifoCapture&) = delete;

    // Everything written since the last call.
    std::string take();

  private:
    int mFd = -1;
};

} // namespace cvtest
