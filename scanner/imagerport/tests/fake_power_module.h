// A power module for tests: records its init calls and every hint it receives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <hardware/power.h>

struct FakePowerModule {
    power_module_t base;
    int initCalls;
    std::vector<std::pair<int, std::string>> hints; // hint, data text ("(null)" for none)
};
