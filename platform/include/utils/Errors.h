// Status codes of the Android platform interfaces: 0 for success, a negative errno otherwise.
#pragma once

#include <errno.h>
#include <stdint.h>

namespace android {

typedef int32_t status_t;

enum {
    OK = 0,
    NO_ERROR = OK,
    UNKNOWN_ERROR = INT32_MIN,
    NO_MEMORY = -ENOMEM,
    INVALID_OPERATION = -ENOSYS,
    BAD_VALUE = -EINVAL,
    NAME_NOT_FOUND = -ENOENT,
    PERMISSION_DENIED = -EPERM,
    NO_INIT = -ENODEV,
    ALREADY_EXISTS = -EEXIST,
    DEAD_OBJECT = -EPIPE,
    TIMED_OUT = -ETIMEDOUT,
    WOULD_BLOCK = -EWOULDBLOCK,
    UNKNOWN_TRANSACTION = -EBADMSG,
    FAILED_TRANSACTION = UNKNOWN_ERROR + 2,
    NOT_ENOUGH_DATA = -ENODATA,
};

} // namespace android
