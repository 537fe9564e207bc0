// The UART of the serial engine: port record, termios set-up and waited reads and writes.
#pragma once

#include <stdint.h>
#include <termios.h>

namespace fz {

// The UART port record (one per process).
struct _port_data {
    int fd;
    speed_t speed;
    uint32_t written; // bytes written in all
    uint32_t read;    // bytes read in all
};

// The text of a termios speed code, "???" for a code not in the table.
const char* speed2str(speed_t code);

// Raw 8N1 at `speed`, no RTS/CTS, VMIN 2 / VTIME 2; both queues discarded. 0 or -1.
int kdx_serial_config_port(int fd, speed_t speed);
void serial_dump_config(const termios* settings);

// Move the bytes, waiting up to `wait` ms for a port that is not ready (the port is
// non-blocking: a ready port costs no wait): the count moved, 0 on time-out, -1 on error
// (errno set).
int serial_write(_port_data* port, const unsigned char* data, int count, int wait);
int serial_read(_port_data* port, unsigned char* data, int count, int wait);

} // namespace fz
