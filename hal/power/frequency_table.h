// The CPU frequencies the governor switches between, from the kernel's list of available ones.
#pragma once

#include <stddef.h>

namespace power {

constexpr int kMaxFrequencies = 10;
constexpr size_t kMaxListLength = 99; // bytes of the list that are read
constexpr size_t kFrequencyTextSize = kMaxListLength + 1;

struct FrequencyTable {
    char frequencies[kMaxFrequencies][kFrequencyTextSize];
    int count;
    // The last kept frequency, and the second one (the first when only one was listed).
    const char* high() const { return frequencies[count - 1]; }
    const char* low() const { return frequencies[count > 1 ? 1 : 0]; }
};

// Keeps the first kMaxFrequencies tokens of `list` (split at blanks, tabs, CR and LF). Answers
// false, leaving `table` untouched, when the list holds no token.
bool parseFrequencies(const char* list, FrequencyTable* table);

} // namespace power
