/* Memory-tracker module: per-process memory that the kernel's page accounting does not see. */
#ifndef HARDWARE_MEMTRACK_H
#define HARDWARE_MEMTRACK_H

#include <stddef.h>
#include <sys/types.h>

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MEMTRACK_HARDWARE_MODULE_ID "memtrack"
#define MEMTRACK_MODULE_API_VERSION_0_1 HARDWARE_MODULE_API_VERSION(0, 1)

/* Memory types asked for by getMemory. */
enum memtrack_type {
    MEMTRACK_TYPE_OTHER = 0,
    MEMTRACK_TYPE_GL = 1,
    MEMTRACK_TYPE_GRAPHICS = 2,
    MEMTRACK_TYPE_MULTIMEDIA = 3,
    MEMTRACK_TYPE_CAMERA = 4,
};

/* Record flags. */
#define MEMTRACK_FLAG_PRIVATE (1 << 5)
#define MEMTRACK_FLAG_NONSECURE (1 << 8)

struct memtrack_record {
    size_t size_in_bytes;
    unsigned int flags;
};

typedef struct memtrack_module {
    struct hw_module_t common;
    /* Answers 0 or a negative errno. */
    int (*init)(const struct memtrack_module* module);
    /*
     * Fills at most *num_records records of memory `type` used by `pid` and sets *num_records to
     * the number of records the module reports. Answers 0 or a negative errno.
     */
    int (*getMemory)(const struct memtrack_module* module, pid_t pid, int type,
                     struct memtrack_record* records, size_t* num_records);
} memtrack_module_t;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(memtrack_record) == CV_LAYOUT(8, 16), "memtrack_record layout");
static_assert(offsetof(memtrack_record, flags) == CV_LAYOUT(4, 8), "memtrack_record layout");
static_assert(offsetof(memtrack_module_t, getMemory) == CV_LAYOUT(132, 256),
              "memtrack_module_t layout");
static_assert(sizeof(memtrack_module_t) == CV_LAYOUT(136, 264), "memtrack_module_t layout");
#endif

#endif /* HARDWARE_MEMTRACK_H */
