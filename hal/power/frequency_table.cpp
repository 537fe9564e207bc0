/*
 * Splits a blank-separated frequency list into fixed-width texts, building into a local table so
 * that the caller's table changes only when at least one token was found.
 */
#include "frequency_table.h"

#include <string.h>

namespace power {

bool parseFrequencies(const char* list, FrequencyTable* table) {
    constexpr char kSeparators[] = " \t\r\n";
    FrequencyTable parsed{};
    const char* token = list + strspn(list, kSeparators);
    while (*token != '\0' && parsed.count < kMaxFrequencies) {
        const size_t length = strcspn(token, kSeparators);
        // A longer token is cut to 99 characters plus the terminator, but the scan still skips
        // past the whole token.
        const size_t kept = length < kFrequencyTextSize ? length : kFrequencyTextSize - 1;
        memcpy(parsed.frequencies[parsed.count], token, kept);
        parsed.frequencies[parsed.count][kept] = '\0';
        ++parsed.count;
        token += length;
        token += strspn(token, kSeparators);
    }
    if (parsed.count == 0) return false;
    *table = parsed;
    return true;
}

} // namespace power
