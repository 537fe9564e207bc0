// Update packages for tests, written by minizip's own ZIP writer into memory, and the header
// fields a test patches to damage an entry.
#pragma once

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <minizip/zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace fz::test {

using Bytes = std::vector<uint8_t>;

struct Entry {
    std::string name;
    Bytes data;
    int method = Z_DEFLATED; // or 0, stored
    // Raw entries: `data` are written as the entry's stored bytes as they are, with this
    // uncompressed size declared and a check value of 0.
    bool raw = false;
    uint32_t declared = 0;
};

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes pattern(size_t size, uint8_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + seed);
    return data;
}

namespace detail {

struct MemoryFile {
    Bytes* bytes;
    uint64_t position;
};

inline voidpf open(voidpf opaque, const void*, int) {
    return new MemoryFile{static_cast<Bytes*>(opaque), 0};
}
inline uLong write(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    if (file->bytes->size() < file->position + size) file->bytes->resize(file->position + size);
    memcpy(file->bytes->data() + file->position, buffer, size);
    file->position += size;
    return size;
}
inline uLong read(voidpf, voidpf, void*, uLong) {
    return 0;
}
inline ZPOS64_T tell(voidpf, voidpf stream) {
    return static_cast<MemoryFile*>(stream)->position;
}
inline long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                          : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                                                             : file->bytes->size();
    file->position = base + offset;
    return 0;
}
inline int close(voidpf, voidpf stream) {
    delete static_cast<MemoryFile*>(stream);
    return 0;
}
inline int error(voidpf, voidpf) {
    return 0;
}

} // namespace detail

inline Bytes buildPackage(const std::vector<Entry>& entries) {
    Bytes bytes;
    zlib_filefunc64_def functions = {detail::open, detail::read,  detail::write, detail::tell,
                                     detail::seek, detail::close, detail::error, &bytes};
    zipFile zip = zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip == nullptr) throw std::runtime_error("zipOpen2_64");
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip2_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    e.method, e.method == 0 ? 0 : Z_DEFAULT_COMPRESSION,
                                    e.raw ? 1 : 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) !=
                    ZIP_OK ||
            (e.raw ? zipCloseFileInZipRaw64(zip, e.declared, 0) : zipCloseFileInZip(zip)) !=
                    ZIP_OK) {
            throw std::runtime_error("cannot write entry " + e.name);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("zipClose");
    return bytes;
}

// Offsets of the `index`th local header (PK 3 4) and central directory header (PK 1 2).
inline size_t findHeader(const Bytes& zip, uint8_t kind, int index) {
    for (size_t i = 0; i + 4 <= zip.size(); ++i) {
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == kind && zip[i + 3] == kind + 1 &&
            index-- == 0) {
            return i;
        }
    }
    throw std::runtime_error("no such header");
}

// A header field of entry `index`, in both its local and its central header: offsets are
// those of the local header (the central header's are 2 bytes further on).
inline void patchEntry(Bytes& zip, int index, size_t localOffset, uint32_t value, int width) {
    const size_t local = findHeader(zip, 3, index) + localOffset;
    const size_t central = findHeader(zip, 1, index) + localOffset + 2;
    for (int i = 0; i < width; ++i) {
        zip[local + i] = static_cast<uint8_t>(value >> (8 * i));
        zip[central + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Local header field offsets.
constexpr size_t kFlags = 6;
constexpr size_t kMethod = 8;
constexpr size_t kCrc = 14;
constexpr size_t kCompressedSize = 18;
constexpr size_t kUncompressedSize = 22;

} // namespace fz::test
