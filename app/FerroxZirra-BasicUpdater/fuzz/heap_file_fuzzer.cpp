// The in-memory file layer under any sequence of operations: reads, writes, seeks, getc and
// stat on a buffer of any size, on either side (writes raise the archive side's file size). Trapped
// when a position leaves 0..INT32_MAX, a result exceeds what the buffer holds, or the bytes around
// the buffer change (ASan sees the buffer's own bounds).
#include <stdint.h>
#include <string.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "HighUpdateInterface/custom_heap_file.h"
#include "HighUpdateInterface/metadata_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Both heap layers are cleared so that no buffer or file state from an earlier input carries
    // into this one.
    Custom_Heap_Buffer_Clear();
    Tiny_XML_Custom_Heap_Buffer_Clear();
    // Both layers allocate and free through the same HUI functions.
    SetAllocFNC(HUI_Malloc);
    SetFreeFNC(HUI_Free);
    Tiny_XML_SetAllocFNC(HUI_Malloc);
    Tiny_XML_SetFreeFNC(HUI_Free);
    // Ranges over -8..64. A value of zero or below leaves the vector empty, but the value itself
    // is still passed to Set_Buffer unchanged, so for example -3 installs an empty buffer declared
    // as -3 bytes.
    const int declared = input.ConsumeIntegralInRange(-8, 64);
    std::vector<char> buffer(declared > 0 ? static_cast<size_t>(declared) : 0);
    const bool xml = input.ConsumeBool();
    const int mode = input.ConsumeIntegralInRange(0, 1);
    char none[1] = {};
    // `none` gives the layer a non-null pointer even when the buffer is empty.
    char* bytes = buffer.empty() ? none : buffer.data();
    _custom_heap_file* file = nullptr;
    if (xml) {
        // `mode`, 0 or 1, selects the side; the Tiny_XML or Custom entry points select the layer.
        Tiny_XML_Custom_Heap_Set_Buffer(bytes, declared, mode);
        file = Tiny_XML_Custom_Heap_Fopen("Nothing", input.ConsumeBool() ? "rb" : "r");
    } else {
        Custom_Heap_Set_Buffer(bytes, declared, mode);
        file = Custom_Heap_Fopen("d", input.ConsumeBool() ? "rb" : "r");
    }
    // A buffer was installed, so fopen must succeed.
    if (file == nullptr) __builtin_trap(); // a buffer was installed
    // The buffer's real size, which bounds every result below.
    const int64_t length = buffer.size();
    while (input.remaining_bytes() > 0) {
        // Recorded so that an operation that fails or hits the end can be required to leave the
        // position unchanged.
        const int32_t before = file->position;
        std::vector<char> scratch(64);
        switch (input.ConsumeIntegralInRange(0, 6)) {
            case 0: {
                // The item size ranges over -64..64 (ConsumeIntegral % 65) and the count over
                // -1..2; the result must fit both the buffer and the 64-byte scratch.
                const int n = Custom_Heap_Fread(scratch.data(), input.ConsumeIntegral<int>() % 65,
                                                input.ConsumeIntegralInRange(-1, 2), file);
                if (n < 0 || n > length || n > 64) __builtin_trap();
                break;
            }
            case 1: {
                // Writes of at most 64 bytes: the buffer holds at most 64.
                const unsigned itemSize = input.ConsumeIntegralInRange<unsigned>(0, 64);
                // The count is 1 only when there is an item to write, so at most 64 bytes are
                // written.
                const int n =
                        Custom_Heap_Fwrite(scratch.data(), itemSize, itemSize > 0 ? 1 : 0, file);
                // A write must never report more than the buffer holds, and must never raise the
                // file size past it.
                if (n < 0 || n > length || Get_Heap_File_Size() > length) __builtin_trap();
                break;
            }
            case 2: {
                const int64_t offset = input.ConsumeIntegral<int64_t>();
                const int origin = input.ConsumeIntegralInRange(-1, 3);
                // The origin range -1..3 includes invalid origins; the result must be 0 or 1, and
                // a result of 1 must leave the position where it was.
                const int64_t result = xml ? Tiny_XML_Custom_Heap_Fseek(file, offset, origin)
                                           : Custom_Heap_Fseek(file, offset, origin);
                if (result != 0 && result != 1) __builtin_trap();
                if (result == 1 && file->position != before) __builtin_trap();
                break;
            }
            case 3:
                // ftell must report the position for a binary file and -1 for any other.
                if (Custom_Heap_Ftell(file) != (file->binary ? file->position : -1)) {
                    __builtin_trap();
                }
                break;
            case 4: {
                const int c = Tiny_XML_Custom_Heap_Fgetc(file);
                // fgetc yields -1 or a byte 0..255, and a -1 must not move the position.
                if (c < -1 || c > 255 || (c == -1 && file->position != before)) __builtin_trap();
                break;
            }
            case 5: {
                struct stat record;
                // Whenever stat succeeds, its size must equal the layer's file size.
                if (Custom_Heap_Stat("d", &record) == 0 && record.st_size != Get_Heap_File_Size()) {
                    __builtin_trap();
                }
                break;
            }
            case 6:
                // Reopening alternates the same file between read-binary and write modes.
                Custom_Heap_Freopen("d", input.ConsumeBool() ? "rb" : "w", file);
                break;
        }
        if (file->position < 0) __builtin_trap();
    }
    // Closes through the layer that opened the file.
    if (xml) {
        Tiny_XML_Custom_Heap_Fclose(file);
    } else {
        Custom_Heap_Fclose(file);
    }
    return 0;
}
