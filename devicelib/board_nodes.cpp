// Board controls over sysfs nodes, shared by the vega and lyra functions.
#include "board_nodes.h"

#include <string.h>

#include <log/log.h>

#include "device.h"
#include "devicelib_internal.h"

namespace devicelib {

namespace {

// A linear scan comparing the member chosen by pointer-to-member; the first matching row wins, so
// a later duplicate key is never found, and nullptr means no row matched.
template <typename T>
const T* findRow(const Table<T>& table, int key, int T::*field) {
    for (const T& row : table) {
        if (row.*field == key) return &row;
    }
    return nullptr;
}

const WakeupSource* findWakeup(const BoardNodes& board, int id) {
    return findRow(board.wakeups, id, &WakeupSource::id);
}

const TriggerNode* findTrigger(const BoardNodes& board, int key) {
    return findRow(board.triggers, key, &TriggerNode::key);
}

// A bounded string copy: zero-padded, no terminator when `text` fills `len` bytes.
void copyPadded(char* buffer, const char* text, int len) {
    // Writes nothing when len is zero or negative; with len 4, Unknown variant becomes Unkn
    // without a terminator.
    if (len > 0) strncpy(buffer, text, static_cast<size_t>(len));
}

} // namespace

int wakeupSupported(const BoardNodes& board, int id) {
    const WakeupSource* source = findWakeup(board, id);
    // An unknown id gives 0, the same as a listed source marked unsupported.
    return source != nullptr && source->supported ? 1 : 0;
}

int wakeupActive(const BoardNodes& board, int id) {
    const WakeupSource* source = findWakeup(board, id);
    if (source == nullptr) return -1;
    // The supported flag is not checked here or in writeWakeup, so listed sources marked
    // unsupported are still read and written.
    switch (source->format) {
        case WakeupFormat::kDecimal: {
            int value = -1;
            return sysfs_read_int(source->node, &value) == 0 ? value : -1;
        }
        case WakeupFormat::kEnabledWord:
            return read_active(source->node);
        // Write-only sources fall through to -1, as an unknown id does.
        case WakeupFormat::kWriteOnly:
            break;
    }
    return -1;
}

int writeWakeup(const BoardNodes& board, int id, int flag) {
    const WakeupSource* source = findWakeup(board, id);
    if (source == nullptr) return -1;
    if (source->format == WakeupFormat::kEnabledWord) return write_active(source->node, flag);
    // Host nodes are written first with their results ignored, the walk stopping at a nullptr list
    // or entry; only the source's own node decides the result.
    for (const char* const* host = source->hostNodes; host != nullptr && *host != nullptr; ++host)
        write_active(*host, flag);
    return writeInt(source->node, flag);
}

int wakeupReason(const BoardNodes& board) {
    int reason = -1;
    if (sysfs_read_int(board.wakeupReason, &reason) != 0) {
        ALOGE("get_wakeup_reason: error while sysfs_read_int");
        return -1;
    }
    return reason;
}

int triggerAvailable(const BoardNodes& board, int key) {
    return findTrigger(board, key) != nullptr ? 1 : 0;
}

int setTrigger(const BoardNodes& board, int key, int state) {
    const TriggerNode* trigger = findTrigger(board, key);
    // 1 only when the key is known and the write returned 0.
    return trigger != nullptr && writeInt(trigger->node, state) == 0 ? 1 : 0;
}

int getTrigger(const BoardNodes& board, int key) {
    const TriggerNode* trigger = findTrigger(board, key);
    int state = -1;
    if (trigger == nullptr || sysfs_read_int(trigger->node, &state) != 0) return -1;
    return state;
}

int lockNode(const char* node, const char* word, int lock) {
    ALOGD("bsp_api: %s +++", word);
    // Any non-zero lock writes 1 and a newline. A result of -1 is logged as an open failure; it
    // and any other non-zero result give 0.
    const int result = writeNode(node, lock ? "1\n" : "0\n", 2);
    if (result == -1) {
        ALOGD("bsp_api: %s open file fail", word);
        return 0;
    }
    ALOGD("bsp_api: %s ---", word);
    return result == 0 ? 1 : 0;
}

int isNodeLocked(const char* node) {
    char text[3] = {};
    const int n = readNode(node, text, sizeof(text));
    // Locked only when the first two bytes are exactly 1 and a newline; a bare 1 or a failed read
    // counts as unlocked.
    return n >= 2 && text[0] == '1' && text[1] == '\n' ? 1 : 0;
}

const HardwareVariant* findVariant(const BoardNodes& board, int variant) {
    return findRow(board.variants, variant, &HardwareVariant::id);
}

int describeVariant(const BoardNodes& board, const char* function, int variant, char* buffer,
                    int len) {
    const HardwareVariant* row = findVariant(board, variant);
    if (row == nullptr) {
        ALOGE("%s: Error! Unrecognized Hardware variant %d", function, variant);
        copyPadded(buffer, "Unknown variant", len);
        return -1;
    }
    ALOGD("%s: %s", function, row->logWord);
    copyPadded(buffer, row->description, len);
    return 0;
}

int listVariants(const BoardNodes& board, int* ids, char** descriptions, int len) {
    size_t i = 0;
    // Fills ids and descriptions at the same index for each row, so both arrays need as many
    // entries as there are variants and each description buffer len bytes; it returns 0 even when
    // a description fails.
    for (const HardwareVariant& row : board.variants) {
        ids[i] = row.id;
        get_hardware_variant_desc(row.id, descriptions[i], len);
        ++i;
    }
    return 0;
}

} // namespace devicelib
