// Extracting the package: minizip reads the archive through the in-memory file layer's
// archive side (opened as "d"). Entries are taken by position, never looked up by name, so
// entries whose names differ only in case, or are equal, each keep their own bytes. Names are
// only compared, never used as paths.
#include <limits.h>
#include <string.h>
#include <zlib.h>

#include <minizip/unzip.h>

#include <new>

#include "HighUpdateInterface/custom_heap_file.h"
#include "HighUpdateInterface/high_update_interface.h"

namespace {

constexpr int kMethodStored = 0;
constexpr uLong kFlagEncrypted = 0x0001;
// A deflate stream expands its bytes at most this many times.
constexpr ZPOS64_T kMaxDeflateRatio = 1032;

// minizip's file functions on the archive side; the archive is always opened binary.
voidpf zipOpen(voidpf, const void* name, int) {
    return Custom_Heap_Fopen(static_cast<const char*>(name), "rb");
}

uLong zipRead(voidpf, voidpf stream, void* buffer, uLong size) {
    const uLong count = size < INT_MAX ? size : INT_MAX;
    return static_cast<uLong>(Custom_Heap_Fread(buffer, 1, static_cast<int>(count),
                                                static_cast<_custom_heap_file*>(stream)));
}

uLong zipWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
    return static_cast<uLong>(
            Custom_Heap_Fwrite(buffer, 1, size, static_cast<_custom_heap_file*>(stream)));
}

ZPOS64_T zipTell(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(Custom_Heap_Ftell(static_cast<_custom_heap_file*>(stream)));
}

long zipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return Custom_Heap_Fseek(static_cast<_custom_heap_file*>(stream), static_cast<int64_t>(offset),
                             origin) == 0
                   ? 0
                   : -1;
}

int zipClose(voidpf, voidpf stream) {
    return Custom_Heap_Fclose(static_cast<_custom_heap_file*>(stream));
}

int zipError(voidpf, voidpf stream) {
    return stream == nullptr ? 1 : 0;
}

struct ZipClose {
    void operator()(unzFile zip) const {
        unzClose(zip);
        Custom_Heap_Buffer_Clear();
    }
};
using Zip = std::unique_ptr<void, ZipClose>;

// The current entry's record and whole name (a name that fills the buffer is copied without
// terminator); false when the record cannot be read.
bool entryInfo(unzFile zip, unz_file_info64* info, std::string* name) {
    if (unzGetCurrentFileInfo64(zip, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    try {
        name->assign(info->size_filename, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    return unzGetCurrentFileInfo64(zip, info, name->data(), name->size(), nullptr, 0, nullptr, 0) ==
           UNZ_OK;
}

// False for an entry that cannot be extracted as declared (method other than stored or
// deflated, encrypted, declared above INT32_MAX, compressed beyond the package, or declaring more
// bytes than its compressed bytes can give), found before anything of its size is allocated.
bool extractable(const unz_file_info64& info, int packageSize) {
    if (info.compression_method != kMethodStored && info.compression_method != Z_DEFLATED) {
        return false;
    }
    if ((info.flag & kFlagEncrypted) != 0 || info.uncompressed_size > INT32_MAX ||
        info.compressed_size > static_cast<ZPOS64_T>(packageSize)) {
        return false;
    }
    const ZPOS64_T most = info.compression_method == kMethodStored
                                  ? info.compressed_size
                                  : info.compressed_size * kMaxDeflateRatio;
    return info.uncompressed_size <= most;
}

// The current entry's bytes, exactly as many as declared; null when they cannot be read (short,
// long or failing their check).
HuiBuffer extract(unzFile zip, const unz_file_info64& info) {
    const unsigned size = static_cast<unsigned>(info.uncompressed_size);
    // One allocation of the entry's size (a byte for an empty entry, so it has data).
    HuiBuffer data(static_cast<unsigned char*>(HUI_Malloc(size > 0 ? size : 1)));
    if (data == nullptr) return nullptr;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return nullptr;
    unsigned got = 0;
    while (got < size) {
        const int n = unzReadCurrentFile(zip, data.get() + got, size - got);
        if (n <= 0) break;
        got += static_cast<unsigned>(n);
    }
    const int closed = unzCloseCurrentFile(zip);
    if (got != size || closed != UNZ_OK) return nullptr;
    return data;
}

} // namespace

int CHightUpdateInterface::LoadArchive(unsigned char* data, int size) {
    Custom_Heap_Set_Buffer(reinterpret_cast<char*>(data), size, 0);
    zlib_filefunc64_def functions = {zipOpen, zipRead,  zipWrite, zipTell,
                                     zipSeek, zipClose, zipError, nullptr};
    const Zip zip(unzOpen2_64("d", &functions));
    if (zip == nullptr) {
        Custom_Heap_Buffer_Clear();
        return -1;
    }
    int result = 1;
    int64_t held = 0; // bytes of the entries kept, "Metadata.xml" too
    int status = unzGoToFirstFile(zip.get());
    for (; status == UNZ_OK && result == 1; status = unzGoToNextFile(zip.get())) {
        unz_file_info64 info;
        std::string name;
        if (!entryInfo(zip.get(), &info, &name)) {
            result = -1;
            break;
        }
        if (name.find('\0') != std::string::npos) continue; // not a name that can be compared
        if (!extractable(info, size)) continue;
        // The entries kept hold at most INT32_MAX bytes together: refused before the entry
        // that would pass it is allocated.
        const int32_t entrySize = static_cast<int32_t>(info.uncompressed_size);
        if (held + entrySize > INT32_MAX) {
            result = -1;
            break;
        }
        HuiBuffer bytes = extract(zip.get(), info);
        if (bytes == nullptr) continue;
        held += entrySize;
        result = AddNewFile(std::move(bytes), entrySize, std::move(name));
    }
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE) result = -1;
    if (result != 1) mFiles.clear();
    return result;
}
