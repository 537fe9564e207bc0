// In-memory files for the archive and XML readers: the platform's buffered file operations over
// one process-wide buffer per side. The archive side is opened by the package layer under the
// name "d", the XML side under "Nothing"; the name is never looked at. Nothing here logs or
// frees a buffer; every operation answers its failure value instead.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include "cv/export.h"
#include "cv/layout.h"

#ifdef __cplusplus
extern "C" {
#endif

// One open in-memory file. It does not own the buffer.
typedef struct _custom_heap_file {
    int32_t position;    // next byte to read or write
    unsigned char* data; // the side's buffer at open time
    int32_t binary;      // 1 when the open mode held 'b': relative and end seeks, tell
    int32_t length;      // the buffer's size at open time
} _custom_heap_file;

typedef void* (*CustomHeapAllocFn)(unsigned size);
typedef void* (*CustomHeapReallocFn)(void* pointer, unsigned size);
typedef void (*CustomHeapFreeFn)(void* pointer);

// Archive side: set-up. `mode` 1 installs an empty file to be written (heap file size 0);
// a negative length counts as 0.
CV_EXPORT void Custom_Heap_Set_Buffer(char* buffer, int length, int mode);
CV_EXPORT void Custom_Heap_Buffer_Clear(void);
CV_EXPORT int Get_Heap_File_Size(void);
CV_EXPORT void SetAllocFNC(CustomHeapAllocFn fn);
CV_EXPORT void SetReallocFNC(CustomHeapReallocFn fn);
CV_EXPORT void SetFreeFNC(CustomHeapFreeFn fn);

// Archive side: file operations.
CV_EXPORT _custom_heap_file* Custom_Heap_Fopen(const char* name, const char* mode);
CV_EXPORT _custom_heap_file* Custom_Heap_Freopen(const char* name, const char* mode,
                                                 _custom_heap_file* file);
CV_EXPORT int Custom_Heap_Fclose(_custom_heap_file* file);
// Also the XML side's read.
CV_EXPORT int Custom_Heap_Fread(void* destination, int size, int count, _custom_heap_file* file);
CV_EXPORT int Custom_Heap_Fwrite(const void* source, unsigned size, unsigned count,
                                 _custom_heap_file* file);
// 0 on success, 1 when the position would leave 0..INT32_MAX or the origin is not allowed.
CV_EXPORT int64_t Custom_Heap_Fseek(_custom_heap_file* file, int64_t offset, int origin);
CV_EXPORT int64_t Custom_Heap_Ftell(_custom_heap_file* file);
CV_EXPORT int Custom_Heap_Fflush(_custom_heap_file* file);
CV_EXPORT int Custom_Heap_Stat(const char* path, struct stat* record);

// XML side: set-up.
CV_EXPORT void Tiny_XML_Custom_Heap_Set_Buffer(char* buffer, int length, int mode);
CV_EXPORT void Tiny_XML_Custom_Heap_Buffer_Clear(void);
CV_EXPORT int Tiny_XML_Get_Heap_File_Size(void);
CV_EXPORT void Tiny_XML_SetAllocFNC(CustomHeapAllocFn fn);
CV_EXPORT void Tiny_XML_SetFreeFNC(CustomHeapFreeFn fn);

// XML side: file operations (reads go through Custom_Heap_Fread).
CV_EXPORT _custom_heap_file* Tiny_XML_Custom_Heap_Fopen(const char* name, const char* mode);
CV_EXPORT int Tiny_XML_Custom_Heap_Fclose(_custom_heap_file* file);
CV_EXPORT int Tiny_XML_Custom_Heap_Fgetc(_custom_heap_file* file);
CV_EXPORT int Tiny_XML_Custom_Heap_Ferror(_custom_heap_file* file);
CV_EXPORT int64_t Tiny_XML_Custom_Heap_Fseek(_custom_heap_file* file, int64_t offset, int origin);
CV_EXPORT int Tiny_XML_Custom_Heap_Ftell(_custom_heap_file* file);

#ifdef __cplusplus
} // extern "C"
#endif

static_assert(sizeof(_custom_heap_file) == CV_LAYOUT(16, 24), "_custom_heap_file");
static_assert(offsetof(_custom_heap_file, data) == CV_LAYOUT(4, 8), "data");
static_assert(offsetof(_custom_heap_file, binary) == CV_LAYOUT(8, 16), "binary");
static_assert(offsetof(_custom_heap_file, length) == CV_LAYOUT(12, 20), "length");
