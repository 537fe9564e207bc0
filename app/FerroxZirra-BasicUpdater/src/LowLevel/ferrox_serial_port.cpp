/*
 * Sets up the engine's UART in raw mode and moves bytes over its non-blocking descriptor, calling
 * poll only when the port is not ready. kdx_serial_config_port must run on an open descriptor
 * before serial_write and serial_read are used. Both of those add what they moved to the byte
 * counters of the port record.
 */
#include "LowLevel/ferrox_serial_port.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <log/log.h>

namespace fz {

namespace {

struct SpeedRow {
    const char* text;
    speed_t code;
};
constexpr SpeedRow kSpeeds[] = {
        {"50", B50},       {"300", B300},     {"600", B600},     {"1200", B1200},
        {"1800", B1800},   {"2400", B2400},   {"4800", B4800},   {"9600", B9600},
        {"19200", B19200}, {"38400", B38400}, {"57600", B57600}, {"115200", B115200},
        {nullptr, 0},
};

// Waits up to `wait` ms (-1: no limit) for `events` on the port: 1 ready, 0 time-out, -1
// error. poll, not select: a descriptor number above FD_SETSIZE is fine.
int waitFor(int fd, short events, int wait) {
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0) return -1;
    return ready > 0 ? 1 : 0;
}

} // namespace

const char* speed2str(speed_t code) {
    for (const SpeedRow* row = kSpeeds; row->text != nullptr; ++row) {
        if (row->code == code) return row->text;
    }
    return "???";
}

// Starts from the current settings, so bits not touched here keep their values. The dump and the
// queue flush run even when tcsetattr failed, and only the tcsetattr result is returned.
int kdx_serial_config_port(int fd, speed_t speed) {
    ALOGD("\n\t+Configuring serial port @%s", speed2str(speed));
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return -1;
    cfmakeraw(&settings);
    // Parity, two stop bits, the size field, RTS/CTS flow and hang-up on close are cleared before
    // CS8 is set, so the result is 8N1 whatever the port held. CLOCAL ignores the modem lines and
    // CREAD turns the receiver on.
    settings.c_cflag &= ~(PARENB | PARODD | CSTOPB | CSIZE | CRTSCTS | HUPCL);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 2;
    settings.c_cc[VTIME] = 2;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    const int result = tcsetattr(fd, TCSANOW, &settings) == 0 ? 0 : -1;
    serial_dump_config(&settings);
    if (tcflush(fd, TCIOFLUSH) == 0) {
        ALOGD("\n\tThe input and output queues have been flushed\n");
    } else {
        ALOGD("\n\tcflush error\n");
    }
    return result;
}

void serial_dump_config(const termios* settings) {
    const tcflag_t c = settings->c_cflag;
    ALOGD("\n\tRS232 %s%s%s, hw-auto-flow:%d, enable_read: %s\n", (c & CSIZE) != 0 ? "8" : "5",
          (c & (PARENB | PARODD)) != 0 ? "PE" : "N", (c & CSTOPB) != 0 ? "2" : "1",
          (c & CRTSCTS) != 0 ? 1 : 0, (c & CREAD) != 0 ? "1" : "0");
}

// Loops until all bytes are out. Short writes move `done` on, EINTR retries at once, and EAGAIN or
// a zero-byte write lead to a poll. A time-out or a poll error returns 0 or -1 even after part of
// the data went out.
int serial_write(_port_data* port, const unsigned char* data, int count, int wait) {
    const uint16_t total = static_cast<uint16_t>(count);
    uint16_t done = 0;
    while (done < total) {
        const ssize_t n = write(port->fd, data + done, total - done);
        if (n > 0) {
            done = static_cast<uint16_t>(done + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            ALOGD("\n\twrite error: %s\n", strerror(errno));
            return -1;
        }
        // The port takes nothing now: wait for it, up to `wait` before the first byte; once
        // the bytes have started, until they are all out.
        const int ready = waitFor(port->fd, POLLOUT, done == 0 ? wait : -1);
        if (ready <= 0) return ready;
    }
    // The counter grows only for a complete write.
    port->written += total;
    return total;
}

// Makes one read, plus one more after a wait when the first found nothing. It does not loop to
// fill `count`, so fewer bytes than asked can come back.
int serial_read(_port_data* port, unsigned char* data, int count, int wait) {
    ssize_t n = TEMP_FAILURE_RETRY(read(port->fd, data, static_cast<size_t>(count)));
    if (n < 0 && errno == EAGAIN) {
        // Nothing there yet: wait for it.
        const int ready = waitFor(port->fd, POLLIN, wait);
        if (ready <= 0) return ready;
        n = TEMP_FAILURE_RETRY(read(port->fd, data, static_cast<size_t>(count)));
        // Data that poll announced but that is gone again counts as a time-out. A read of zero
        // bytes also returns 0.
        if (n < 0 && errno == EAGAIN) return 0;
    }
    if (n < 0) return -1;
    // Only bytes actually read are added to the counter.
    port->read += static_cast<uint32_t>(n);
    return static_cast<int>(n);
}

} // namespace fz
