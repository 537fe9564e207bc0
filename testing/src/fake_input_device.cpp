/*
 * Simulates an evdev input node. create() makes the /dev node and its sysfs directory and
 * registers the device. open() hands each opener one end of a Unix socket pair and keeps the
 * other, and send() writes input_event records to every open client. ioctl() answers the name
 * query and per-axis absolute-info queries from values and errors the test sets. hangUp() and
 * unplug() end the device, so later opens fail with ENODEV. Static helpers build event sequences
 * that end in SYN_REPORT.
 */
#include "cvtest/fake_input_device.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace cvtest {

namespace {

constexpr unsigned kNameNr = 0x06;   // EVIOCGNAME(len)
constexpr unsigned kAbsFirst = 0x40; // EVIOCGABS(axis)

// Only read-direction ioctls of type 'E' are accepted; anything else fails with ENOTTY.
bool isEvdevRead(unsigned long request) {
    return _IOC_TYPE(request) == 'E' && _IOC_DIR(request) == _IOC_READ;
}

std::string eventName(const std::string& devicePath) {
    // Returns the last path component, so /dev/input/event3 gives event3. A path without '/' is
    // returned whole, since npos + 1 wraps to 0.
    return devicePath.substr(devicePath.rfind('/') + 1);
}

} // namespace

std::shared_ptr<FakeInputDevice> FakeInputDevice::create(const DeviceRoot& root, int index,
                                                         std::string name) {
    const std::string node = "/dev/input/event" + std::to_string(index);
    auto device = std::make_shared<FakeInputDevice>(node, std::move(name));
    root.write(node, "");
    root.makeDir(device->sysfsPath());
    cv::registerFakeDevice(node.c_str(), device);
    return device;
}

FakeInputDevice::FakeInputDevice(std::string devicePath, std::string name)
    : mDevicePath(std::move(devicePath)), mName(std::move(name)) {}

// Closes only the kept ends; the descriptors returned by open() belong to the clients.
FakeInputDevice::~FakeInputDevice() {
    for (const Client& client : mClients)
        close(client.ours);
}

std::string FakeInputDevice::sysfsPath() const {
    return "/sys/class/input/" + eventName(mDevicePath) + "/device/";
}

int FakeInputDevice::open(int flags) {
    std::lock_guard<std::mutex> lock(mMutex);
    // The flags are recorded even when the open then fails.
    mOpenFlags.push_back(flags);
    if (mHungUp) {
        errno = ENODEV;
        return -1;
    }
    int pair[2];
    // The caller's O_CLOEXEC and O_NONBLOCK apply to the returned end. The kept end is always
    // nonblocking and close-on-exec, so sending never stalls and child processes never inherit it.
    const int type = SOCK_STREAM | ((flags & O_CLOEXEC) ? SOCK_CLOEXEC : 0);
    if (socketpair(AF_UNIX, type, 0, pair) != 0) return -1;
    if (flags & O_NONBLOCK) fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    fcntl(pair[1], F_SETFL, fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    fcntl(pair[1], F_SETFD, FD_CLOEXEC);
    struct stat st {};
    // The device and inode identify the returned descriptor, which lets unplug() tell whether that
    // fd number still refers to it.
    fstat(pair[0], &st);
    mClients.push_back({pair[1], pair[0], st.st_dev, st.st_ino});
    return pair[0];
}

int FakeInputDevice::ioctl(unsigned long request, void* arg) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!isEvdevRead(request)) {
        errno = ENOTTY;
        return -1;
    }
    const unsigned nr = _IOC_NR(request);
    if (nr == kNameNr) {
        if (mNameError != 0) {
            errno = mNameError;
            return -1;
        }
        // As evdev: the name and its terminating zero, cut at the buffer's length.
        const size_t length = std::min<size_t>(_IOC_SIZE(request), mName.size() + 1);
        memcpy(arg, mName.c_str(), length);
        // Returns the number of bytes copied. A name "pad" with a 2-byte buffer copies 'p' and 'a'
        // and returns 2, with no terminator.
        return static_cast<int>(length);
    }
    // Absolute-info queries are numbered from kAbsFirst, one per axis, and need an
    // input_absinfo-sized buffer; each one is logged. An axis with an error set fails with that
    // error, and an axis never set fails with EINVAL. Otherwise only value is filled and the other
    // fields are zero.
    if (nr >= kAbsFirst && nr < kAbsFirst + ABS_CNT &&
        _IOC_SIZE(request) == sizeof(input_absinfo)) {
        const int axis = static_cast<int>(nr - kAbsFirst);
        mAbsQueries.push_back(axis);
        const auto error = mAbsErrors.find(axis);
        const auto value = mAbs.find(axis);
        if (error != mAbsErrors.end() || value == mAbs.end()) {
            errno = error != mAbsErrors.end() ? error->second : EINVAL;
            return -1;
        }
        input_absinfo info{};
        info.value = value->second;
        memcpy(arg, &info, sizeof(info));
        return 0;
    }
    errno = EINVAL;
    return -1;
}

void FakeInputDevice::failName(int error) {
    std::lock_guard<std::mutex> lock(mMutex);
    mNameError = error;
}

void FakeInputDevice::setAbs(int axis, int32_t value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mAbs[axis] = value;
    // Setting a value clears any earlier failAbs() for that axis.
    mAbsErrors.erase(axis);
}

void FakeInputDevice::failAbs(int axis, int error) {
    std::lock_guard<std::mutex> lock(mMutex);
    mAbsErrors[axis] = error;
}

void FakeInputDevice::send(const std::vector<input_event>& records) {
    for (const input_event& record : records)
        sendBytes({reinterpret_cast<const char*>(&record), sizeof(record)});
}

void FakeInputDevice::sendBytes(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Client& client : mClients)
        (void)::send(client.ours, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void FakeInputDevice::hangUp() {
    std::lock_guard<std::mutex> lock(mMutex);
    goneLocked();
}

void FakeInputDevice::unplug() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Client& client : mClients) {
        struct stat st {};
        if (fstat(client.theirs, &st) != 0 || st.st_dev != client.dev || st.st_ino != client.ino) {
            continue; // closed by its owner
        }
        // An empty pipe without a writer: POLLHUP alone, and the end of the file.
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) continue;
        close(pipeFds[1]);
        const int fdFlags = fcntl(client.theirs, F_GETFD);
        // Replaces the client's descriptor number in place, keeping its close-on-exec flag, so
        // code holding that number sees the change without reopening.
        dup3(pipeFds[0], client.theirs, (fdFlags & FD_CLOEXEC) ? O_CLOEXEC : 0);
        close(pipeFds[0]);
    }
    goneLocked();
}

void FakeInputDevice::goneLocked() {
    // Marks the device gone and closes the kept ends, so clients of hangUp() read end of file from
    // their sockets.
    mHungUp = true;
    for (const Client& client : mClients)
        close(client.ours);
    mClients.clear();
}

std::vector<int> FakeInputDevice::openFlags() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpenFlags;
}

std::vector<int> FakeInputDevice::absQueries() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAbsQueries;
}

input_event FakeInputDevice::record(uint16_t type, uint16_t code, int32_t value, int64_t sec,
                                    int64_t usec) {
    input_event event{};
    event.input_event_sec = sec;
    event.input_event_usec = usec;
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

std::vector<input_event> FakeInputDevice::motionSample(int32_t x, int32_t y, int32_t z,
                                                       uint32_t timeHigh, uint32_t timeLow) {
    // The timestamp fields are left zero; the time travels as two EV_MSC values, the high word at
    // code 4 and the low word at code 7.
    return {record(EV_MSC, 0, x),
            record(EV_MSC, 1, y),
            record(EV_MSC, 2, z),
            record(EV_MSC, 4, static_cast<int32_t>(timeHigh)),
            record(EV_MSC, 7, static_cast<int32_t>(timeLow)),
            record(EV_SYN, SYN_REPORT, 0)};
}

std::vector<input_event> FakeInputDevice::absSample(int32_t x, int32_t y, int32_t z, int64_t sec,
                                                    int64_t usec) {
    return {record(EV_ABS, ABS_X, x, sec, usec), record(EV_ABS, ABS_Y, y, sec, usec),
            record(EV_ABS, ABS_Z, z, sec, usec), record(EV_SYN, SYN_REPORT, 0, sec, usec)};
}

std::vector<input_event> FakeInputDevice::valueSample(uint16_t type, uint16_t code, int32_t value,
                                                      int64_t sec, int64_t usec) {
    return {record(type, code, value, sec, usec), record(EV_SYN, SYN_REPORT, 0, sec, usec)};
}

} // namespace cvtest
