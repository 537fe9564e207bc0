// What the two boards share: their controls are the same algorithms over different nodes.
// Each board describes its nodes in a BoardNodes table; these functions do the rest.
#pragma once

#include <stddef.h>

namespace devicelib {

enum class WakeupFormat {
    kDecimal,     // read and written as a decimal number
    kWriteOnly,   // written as a decimal number; its state cannot be read
    kEnabledWord, // "enabled" / "disabled"
};

struct WakeupSource {
    int id;
    bool supported;
    const char* node;
    WakeupFormat format;
    // Written "enabled"/"disabled" before the node (results unused); nullptr-terminated.
    const char* const* hostNodes;
};

struct TriggerNode {
    int key;
    const char* node;
};

struct HardwareVariant {
    int id;
    const char* description;
    const char* logWord;
};

template <typename T>
struct Table {
    const T* rows;
    size_t size;
    template <size_t N>
    constexpr Table(const T (&array)[N]) : rows(array), size(N) {}
    const T* begin() const { return rows; }
    const T* end() const { return rows + size; }
};

struct BoardNodes {
    Table<WakeupSource> wakeups;
    const char* wakeupReason;
    Table<TriggerNode> triggers;
    const char* touchLock;
    const char* keypadLock;
    Table<HardwareVariant> variants;
};

// Wake-up sources: 1/0; the node's value or -1; 0 or -1; the reason's id or -1.
int wakeupSupported(const BoardNodes& board, int id);
int wakeupActive(const BoardNodes& board, int id);
int writeWakeup(const BoardNodes& board, int id, int flag);
int wakeupReason(const BoardNodes& board);

// Trigger keys: 1/0; 1 on success, else 0; the node's value or -1.
int triggerAvailable(const BoardNodes& board, int key);
int setTrigger(const BoardNodes& board, int key, int state);
int getTrigger(const BoardNodes& board, int key);

// Lock nodes: `word` names the operation in its messages ("lock_touch", "lock_keyboard").
int lockNode(const char* node, const char* word, int lock);
int isNodeLocked(const char* node);

// Hardware variants. The variant's description is copied with a bounded copy of `len` bytes
// (zero-padded, no terminator when it fills `len`); `function` names the caller in messages.
const HardwareVariant* findVariant(const BoardNodes& board, int variant);
int describeVariant(const BoardNodes& board, const char* function, int variant, char* buffer,
                    int len);
// Every variant's id and description, the descriptions through get_hardware_variant_desc.
int listVariants(const BoardNodes& board, int* ids, char** descriptions, int len);

} // namespace devicelib
