// The progress record of an update, written by the bootloader session and read by the
// status reports of the package layer.
#pragma once

#include <stdint.h>

struct CUpdateStatus {
    int32_t state; // 1 transfer, 2 restart or execute, 3 error, 4 bootloader synchronisation
    int32_t first_detail;
    int32_t second_detail;
};
static_assert(sizeof(CUpdateStatus) == 12, "three 32-bit fields");

namespace fz {

constexpr int32_t kStatusTransfer = 1;
constexpr int32_t kStatusRestartOrExecute = 2;
constexpr int32_t kStatusError = 3;
constexpr int32_t kStatusSynchronising = 4;

// Stages of an error report.
constexpr int32_t kStageTransfer = 1;
constexpr int32_t kStageExecute = 2;
constexpr int32_t kStageBootloader = 4;

} // namespace fz
