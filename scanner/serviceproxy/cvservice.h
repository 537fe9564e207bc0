/*
 * The scanner service proxy module "cvservice": its record carries two requests that ask the
 * scanner service to suspend or resume scanning. No open method, no device: callers load the
 * module and call the record's functions.
 */
#ifndef CVSERVICE_H
#define CVSERVICE_H

#include <pthread.h>

#include <hardware/hardware.h>
#include "cv/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CVSERVICE_HARDWARE_MODULE_ID "cvservice"

typedef struct cvservice_module_t {
    struct hw_module_t common;
    /* Both answer the scanner service's result: 0 done, else the error. */
    int (*suspendRequest)(struct cvservice_module_t* module);
    int (*resumeRequest)(struct cvservice_module_t* module);
    /* Held for the whole of each request. */
    pthread_mutex_t mutex;
} cvservice_module_t;

CV_EXPORT int cvservice_internal_suspendRequest(cvservice_module_t* module);
CV_EXPORT int cvservice_internal_resumeRequest(cvservice_module_t* module);

#ifdef __cplusplus
}

#include <stddef.h>

#include "cv/layout.h"
static_assert(offsetof(cvservice_module_t, suspendRequest) == CV_LAYOUT(128, 248),
              "cvservice_module_t layout");
static_assert(offsetof(cvservice_module_t, resumeRequest) == CV_LAYOUT(132, 256),
              "cvservice_module_t layout");
static_assert(offsetof(cvservice_module_t, mutex) == CV_LAYOUT(136, 264),
              "cvservice_module_t layout");
#endif

#endif /* CVSERVICE_H */
