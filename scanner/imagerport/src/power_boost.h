// The platform power module's system boost (power hint 4), switched on while scanning.
#pragma once

namespace imagerport {

// Loads the power module by id and runs its init; logs and goes on without it on failure.
void loadPowerModule();
// Sends power hint 4 with `level` ("1" boost, "0" normal); false without a module or hint call.
bool sendSystemBoost(const char* level);

} // namespace imagerport
