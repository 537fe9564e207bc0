// The frequency list split into the table, for any text of any length; every kept frequency
// is a terminated text of the table's width.
#include <stdint.h>
#include <string.h>

#include <string>

#include "frequency_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    power::FrequencyTable table{};
    if (!power::parseFrequencies(list.c_str(), &table)) return 0;
    if (table.count < 1 || table.count > power::kMaxFrequencies) __builtin_trap();
    for (int i = 0; i < table.count; ++i) {
        if (strnlen(table.frequencies[i], power::kFrequencyTextSize) >= power::kFrequencyTextSize)
            __builtin_trap();
    }
    if (strlen(table.high()) == 0 || strlen(table.low()) == 0) __builtin_trap();
    return 0;
}
