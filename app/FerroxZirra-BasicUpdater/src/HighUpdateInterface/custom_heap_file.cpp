/*
 * Serves two in-memory buffers as files, one for the archive reader and one for the XML reader.
 * Each side keeps its own buffer, length and allocation functions in a process-wide HeapSide. A
 * caller must set the buffer and the alloc function before opening, because open returns null
 * while either is missing. Each opened file keeps its own position over the shared buffer, and
 * reads, writes and Fgetc are clamped to the length that was set. Writes only ever grow the
 * archive side's valid size.
 */
#include "HighUpdateInterface/custom_heap_file.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// One side's buffer and allocation functions, process-wide.
struct HeapSide {
    char* buffer = nullptr;
    int32_t length = 0;
    // In mode 1 the buffer starts as empty space to be written into; any other mode treats the
    // whole buffer as valid content.
    int32_t heapFileSize = 0; // valid bytes of the buffer
    CustomHeapAllocFn alloc = nullptr;
    CustomHeapReallocFn realloc = nullptr;
    CustomHeapFreeFn free = nullptr;
};

HeapSide gArchive;
HeapSide gXml;

void setBuffer(HeapSide& side, char* buffer, int length, int mode) {
    side.buffer = buffer;
    // A negative length becomes 0, so a file opened over that buffer has nothing to read.
    side.length = std::max(length, 0);
    side.heapFileSize = mode == 1 ? 0 : side.length;
}

void clearBuffer(HeapSide& side) {
    side.buffer = nullptr;
    side.length = 0;
    side.heapFileSize = 0;
}

bool isBinary(const char* mode) {
    return mode != nullptr && strchr(mode, 'b') != nullptr;
}

_custom_heap_file* openOn(const HeapSide& side, const char* mode) {
    if (side.buffer == nullptr || side.alloc == nullptr) return nullptr;
    // The file record comes from the side's own allocator, so it must be returned through that
    // side's close, which calls its free function.
    auto* file = static_cast<_custom_heap_file*>(side.alloc(sizeof(_custom_heap_file)));
    if (file == nullptr) return nullptr;
    file->position = 0;
    file->data = reinterpret_cast<unsigned char*>(side.buffer);
    file->binary = isBinary(mode) ? 1 : 0;
    file->length = side.length;
    return file;
}

int closeOn(const HeapSide& side, _custom_heap_file* file) {
    if (file != nullptr && side.free != nullptr) side.free(file);
    return 0;
}

// Bytes from the position to the end of the buffer; 0 when the position lies outside it.
int64_t bytesLeft(const _custom_heap_file* file) {
    // Seek allows a position past the end; such a position only makes reads and writes return 0.
    if (file->position < 0 || file->position >= file->length) return 0;
    return static_cast<int64_t>(file->length) - file->position;
}

int64_t seekOn(const HeapSide& side, _custom_heap_file* file, int64_t offset, int origin) {
    if (file == nullptr || file->data == nullptr) return 1;
    int64_t position = 0;
    switch (origin) {
        case SEEK_SET:
            position = offset;
            break;
        case SEEK_CUR:
            // Relative and end seeks need a binary open, and the add-overflow check rejects a sum
            // outside the int64 range before the range check below.
            if (!file->binary || __builtin_add_overflow(file->position, offset, &position))
                return 1;
            break;
        case SEEK_END:
            if (!file->binary) return 1;
            // SEEK_END goes to the valid size, not to the buffer length, so after a mode-1 set
            // with nothing written it lands at 0.
            position = side.heapFileSize; // the offset is not used
            break;
        default:
            return 1;
    }
    // The result must fit the int32 position; for example, SEEK_SET to -1 fails with 1 and keeps
    // the old position.
    if (position < 0 || position > INT32_MAX) return 1;
    file->position = static_cast<int32_t>(position);
    return 0;
}

int64_t tellOn(const _custom_heap_file* file) {
    if (file == nullptr || !file->binary) return -1;
    return file->position;
}

} // namespace

extern "C" {

void Custom_Heap_Set_Buffer(char* buffer, int length, int mode) {
    setBuffer(gArchive, buffer, length, mode);
}

void Custom_Heap_Buffer_Clear(void) {
    clearBuffer(gArchive);
}

int Get_Heap_File_Size(void) {
    return gArchive.heapFileSize;
}

void SetAllocFNC(CustomHeapAllocFn fn) {
    gArchive.alloc = fn;
}

void SetReallocFNC(CustomHeapReallocFn fn) {
    gArchive.realloc = fn;
}

void SetFreeFNC(CustomHeapFreeFn fn) {
    gArchive.free = fn;
}

_custom_heap_file* Custom_Heap_Fopen(const char*, const char* mode) {
    return openOn(gArchive, mode);
}

// Reopen only resets the position and binary flag on the same record; the name is checked for null
// but otherwise unused, and the data stays.
_custom_heap_file* Custom_Heap_Freopen(const char* name, const char* mode,
                                       _custom_heap_file* file) {
    if (name == nullptr || mode == nullptr || file == nullptr) return nullptr;
    file->position = 0;
    file->binary = isBinary(mode) ? 1 : 0;
    return file;
}

int Custom_Heap_Fclose(_custom_heap_file* file) {
    return closeOn(gArchive, file);
}

int Custom_Heap_Fread(void* destination, int size, int count, _custom_heap_file* file) {
    if (file == nullptr || file->data == nullptr || destination == nullptr || size < 1 ||
        count < 1) {
        return 0;
    }
    // The product is taken in 64 bits so that a size times count such as 70000 by 70000 cannot
    // overflow.
    const int64_t copied = std::min(static_cast<int64_t>(size) * count, bytesLeft(file));
    if (copied == 0) return 0;
    memcpy(destination, file->data + file->position, static_cast<size_t>(copied));
    file->position += static_cast<int32_t>(copied);
    return static_cast<int>(copied);
}

int Custom_Heap_Fwrite(const void* source, unsigned size, unsigned count, _custom_heap_file* file) {
    if (file == nullptr || file->data == nullptr || source == nullptr || size == 0 || count == 0) {
        return 0;
    }
    const uint64_t request = static_cast<uint64_t>(size) * count;
    const int64_t written =
            static_cast<int64_t>(std::min(request, static_cast<uint64_t>(bytesLeft(file))));
    if (written == 0) return 0;
    memcpy(file->data + file->position, source, static_cast<size_t>(written));
    file->position += static_cast<int32_t>(written);
    // The valid size grows to the furthest byte written, so a later SEEK_END and Stat both see the
    // new bytes.
    gArchive.heapFileSize = std::max(gArchive.heapFileSize, file->position);
    return static_cast<int>(written);
}

int64_t Custom_Heap_Fseek(_custom_heap_file* file, int64_t offset, int origin) {
    return seekOn(gArchive, file, offset, origin);
}

int64_t Custom_Heap_Ftell(_custom_heap_file* file) {
    return tellOn(file);
}

int Custom_Heap_Fflush(_custom_heap_file*) {
    return 0;
}

int Custom_Heap_Stat(const char*, struct stat* record) {
    // Fails with -1 while no byte is valid, for example right after a mode-1 set.
    if (record == nullptr || gArchive.heapFileSize == 0) return -1;
    memset(record, 0, sizeof(*record));
    record->st_mode = 0x8000; // a regular file
    record->st_nlink = 1;
    record->st_size = gArchive.heapFileSize;
    record->st_atime = 11;
    record->st_mtime = 12;
    record->st_ctime = 10;
    return 0;
}

void Tiny_XML_Custom_Heap_Set_Buffer(char* buffer, int length, int mode) {
    setBuffer(gXml, buffer, length, mode);
}

void Tiny_XML_Custom_Heap_Buffer_Clear(void) {
    clearBuffer(gXml);
}

int Tiny_XML_Get_Heap_File_Size(void) {
    return gXml.heapFileSize;
}

void Tiny_XML_SetAllocFNC(CustomHeapAllocFn fn) {
    gXml.alloc = fn;
}

void Tiny_XML_SetFreeFNC(CustomHeapFreeFn fn) {
    gXml.free = fn;
}

_custom_heap_file* Tiny_XML_Custom_Heap_Fopen(const char*, const char* mode) {
    return openOn(gXml, mode);
}

int Tiny_XML_Custom_Heap_Fclose(_custom_heap_file* file) {
    return closeOn(gXml, file);
}

int Tiny_XML_Custom_Heap_Fgetc(_custom_heap_file* file) {
    if (file == nullptr || file->data == nullptr || bytesLeft(file) == 0) return -1;
    // The byte comes back as 0 to 255, so the -1 end mark stays distinct from data.
    return file->data[file->position++];
}

int Tiny_XML_Custom_Heap_Ferror(_custom_heap_file* file) {
    return file == nullptr || file->data == nullptr ? 1 : 0;
}

int64_t Tiny_XML_Custom_Heap_Fseek(_custom_heap_file* file, int64_t offset, int origin) {
    return seekOn(gXml, file, offset, origin);
}

int Tiny_XML_Custom_Heap_Ftell(_custom_heap_file* file) {
    // The narrowing keeps the value, because seeks and reads hold the position within INT32_MAX.
    return static_cast<int>(tellOn(file));
}

} // extern "C"
