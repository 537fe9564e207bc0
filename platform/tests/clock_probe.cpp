// Sleeps an hour through the platform clock and prints how much time the clock saw pass.
#include <inttypes.h>
#include <stdio.h>

#include "cv/clock.h"

int main() {
    const uint64_t start = cv_clock_now_ns();
    cv_sleep_ms(3600u * 1000u);
    printf("%" PRIu64 "\n", cv_clock_now_ns() - start);
    return 0;
}
