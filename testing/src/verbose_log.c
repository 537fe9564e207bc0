/* Linked into test probe programs: lets every log priority through from the very start of
 * the process, before any library's constructor runs (preinit functions come first). */
#include <android/log.h>

static void cvtest_log_everything(void) {
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
}

__attribute__((section(".preinit_array"),
               used)) static void (*const cvtest_preinit)(void) = cvtest_log_everything;
