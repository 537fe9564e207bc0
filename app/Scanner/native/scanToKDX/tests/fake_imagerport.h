// A stand-in libimagerport2.so for the camera stub's tests (test code, never staged): its
// getscanengine answers a table that records every call and answers what a test sets.
//
// The recording engine is a library of its own that the tests link (this header); the stand-in
// libimagerport2.so is a shim over it with getscanengine only. The staged engine access lies in
// the tests' run path too, so a test loads the shim by its path first (loadStandIn); the stub's
// dlopen("libimagerport2.so") then finds that copy by its name.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "cv/export.h"
#include "scan_engine_device.h"

namespace fakeimager {

// One call of getscanengine or a table operation.
struct Call {
    std::string op;                  // "getscanengine", "init", "memory_map", ...
    std::vector<long> args;          // integer arguments (init: width, height)
    std::optional<std::string> name; // init: the client name, none for NULL
    std::vector<uint8_t> bytes;      // write_command: the bytes sent

    bool operator==(const Call& o) const {
        return op == o.op && args == o.args && name == o.name && bytes == o.bytes;
    }
};

constexpr int kPoolSize = 6;

// Forgets the calls; every operation answers 1 again, getscanengine offers the table, the pool
// is rewound and no callback is registered.
CV_EXPORT void reset();
// What the operation (by its slot name) answers from now on; memory_map answering 0 hands out
// nothing.
CV_EXPORT void setAnswer(const std::string& op, int answer);
// Whether getscanengine answers a table.
CV_EXPORT void offerTable(bool offered);
// Bytes that read_command copies into the caller's buffer (cut or filled with 0xFF).
CV_EXPORT void setReadReply(std::vector<uint8_t> reply);
// memory_map hands out the pool from index 0 again (as after init or set_enable(1)).
CV_EXPORT void rewindPool();
// The buffer memory_map hands out at each index (identity until set), as a re-init that
// allocated the buffers again could place them.
CV_EXPORT void setPoolOrder(std::vector<int> order);

CV_EXPORT std::vector<Call> calls();
// The calls of one operation, in order.
CV_EXPORT std::vector<Call> calls(const std::string& op);
// The operation names of the calls, in order.
CV_EXPORT std::vector<std::string> ops();
// Buffer `n` of the pool's memory.
CV_EXPORT void* poolBuffer(int n);
// Calls the registered frame callback as a delivered frame would; false without one.
CV_EXPORT bool deliverFrame();

// getscanengine of the stand-in: the recorded table, or none when not offered.
CV_EXPORT scan_engine_device* getScanEngine(int version);

} // namespace fakeimager
