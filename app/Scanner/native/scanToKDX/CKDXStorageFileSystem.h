// One persistent storage area of the scanning library, over an existing file.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "kdx_interfaces.h"

class CKDXStorageFileSystem : public IKDX_StorageInterface {
  public:
    CKDXStorageFileSystem(KDX_StorageArea area, const char* path);
    virtual ~CKDXStorageFileSystem();
    CKDXStorageFileSystem(const CKDXStorageFileSystem&) = delete;
    CKDXStorageFileSystem& operator=(const CKDXStorageFileSystem&) = delete;

    KDX_INT Open(KDX_StorageOpenMode mode) override;
    void Close() override;
    KDX_INT Read(unsigned long offset, void* buffer, unsigned long length) override;
    KDX_INT Write(unsigned long offset, const void* data, unsigned long length) override;
    KDX_INT EraseAll() override;
    KDX_INT Flush() override;

    // Grows the file with 0xFF bytes to at least `length` bytes: 1 or -1.
    KDX_INT AssureDimension(unsigned long length);

  private:
    // What the stream did last. A buffered stream must be repositioned between a read and a
    // write; after a failure its position is not known.
    enum class Direction { Positioned, Reading, Writing, Unknown };

    struct FileCloser {
        void operator()(FILE* file) const { fclose(file); }
    };

    // Puts the stream at `offset` for an access in `direction`, seeking unless it is there
    // already: 0, or the errno of a failed seek.
    int seekFor(uint32_t offset, Direction direction);
    // After a failed or short access: the stream's position is no longer known.
    void lostPosition();

    // set in ctor, never change
    const std::string mPath;
    const KDX_StorageArea mArea;

    // state of the open file (null stream, zeroes while closed)
    std::unique_ptr<FILE, FileCloser> mStream;
    uint32_t mSize = 0;
    uint32_t mPosition = 0;
    Direction mDirection = Direction::Positioned;
};
