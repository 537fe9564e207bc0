/*
 * Serves one storage area from an existing file through a buffered stdio stream, with sizes
 * limited to 32 bits. Open learns the size, Write first grows the file with 0xFF bytes through
 * AssureDimension, and Read clamps to the known size. mPosition and mDirection track the stream so
 * that seekFor can skip needless seeks; any failed access marks the position unknown, which forces
 * the next access to seek. Every access needs a successful Open first, and Close resets the state.
 */
#include "CKDXStorageFileSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/types.h>

#include <algorithm>

#include "cv/stream.h"
#include "scan_to_kdx_log.h"

namespace {

constexpr size_t kEraseChunk = 512;
constexpr unsigned char kErased = 0xFF;

// Text of an errno value (thread-safe).
class ErrorText {
  public:
    // Keeps the pointer strerror_r returns, which may be mBuffer or a fixed text; a temporary used
    // inside one log call lives long enough.
    explicit ErrorText(int error) : mText(strerror_r(error, mBuffer, sizeof(mBuffer))) {}
    const char* c_str() const { return mText; }

  private:
    char mBuffer[128];
    const char* mText;
};

} // namespace

CKDXStorageFileSystem::CKDXStorageFileSystem(KDX_StorageArea area, const char* path)
    : mPath(path), mArea(area) {}

CKDXStorageFileSystem::~CKDXStorageFileSystem() {
    Close();
}

KDX_INT CKDXStorageFileSystem::Open(KDX_StorageOpenMode mode) {
    // A second Open keeps the first mode and position and still reports success.
    if (mStream) {
        KDX_LOGW("Open, file already open");
        return 1;
    }
    // The file must exist: it is never created.
    mStream.reset(cv_open_stream(mPath.c_str(), mode == 0 ? O_RDONLY : O_RDWR));
    if (!mStream) {
        KDX_LOGE("Cannot fopen storage %d, err %s", mArea, ErrorText(errno).c_str());
        return -1;
    }
    mSize = 0;
    off_t end = -1;
    if (fseeko(mStream.get(), 0, SEEK_END) != 0 || (end = ftello(mStream.get())) < 0 ||
        end > static_cast<off_t>(UINT32_MAX)) {
        // Only the too-big case has end above 0, since a failed fseeko or ftello leaves it at -1;
        // that case reports EFBIG instead of a stale errno.
        if (end > 0) errno = EFBIG;
        KDX_LOGE("Cannot fseek at the end of storage %d err %s", mArea, ErrorText(errno).c_str());
        // The stream stays open with mSize 0; Close or the destructor closes it.
        lostPosition();
        return -1;
    }
    mSize = static_cast<uint32_t>(end);
    if (fseeko(mStream.get(), 0, SEEK_SET) != 0) {
        KDX_LOGE("Cannot fseek at the beginning of storage %d err %s", mArea,
                 ErrorText(errno).c_str());
        lostPosition();
        return -1;
    }
    mPosition = 0;
    mDirection = Direction::Positioned;
    return 1;
}

void CKDXStorageFileSystem::Close() {
    if (!mStream) {
        KDX_LOGE("NULL handle for storage %d", mArea);
        return;
    }
    // Released first, so FileCloser does not close the stream a second time.
    if (fclose(mStream.release()) != 0) {
        KDX_LOGE("Cannot fclose storage %d err %s", mArea, ErrorText(errno).c_str());
    }
    mSize = 0;
    mPosition = 0;
    mDirection = Direction::Positioned;
}

KDX_INT CKDXStorageFileSystem::Read(unsigned long offset, void* buffer, unsigned long length) {
    if (!mStream) {
        KDX_LOGE("NULL handle for storage %d", mArea);
        return -1;
    }
    // Reading at or past the end gives 0 bytes, not an error.
    if (offset >= mSize) return 0;
    if (const int error = seekFor(static_cast<uint32_t>(offset), Direction::Reading)) {
        KDX_LOGE("Cannot fseek storage %d err %s", mArea, ErrorText(error).c_str());
        return -1;
    }
    // Clamped to the file: with mSize 100, offset 90 and length 50, count is 10 and 10 is
    // returned.
    const uint32_t count =
            static_cast<uint32_t>(std::min<uint64_t>(length, uint64_t{mSize} - offset));
    const size_t got = fread(buffer, 1, count, mStream.get());
    if (ferror(mStream.get())) {
        lostPosition();
        KDX_LOGE("Cannot read storage %d correctly", mArea);
        return -1;
    }
    // A short read with no stream error means the file is now shorter than mSize.
    if (got < count) {
        lostPosition();
        KDX_LOGE("Cannot read desired data for storage %d, truncated?", mArea);
        return -1;
    }
    mPosition += count;
    mDirection = Direction::Reading;
    return static_cast<KDX_INT>(count);
}

KDX_INT CKDXStorageFileSystem::Write(unsigned long offset, const void* data, unsigned long length) {
    if (!mStream) {
        KDX_LOGE("NULL handle for storage %d", mArea);
        return -1;
    }
    // The end of the written range must stay within 32 bits.
    const uint64_t end = uint64_t{offset} + length;
    if (end > UINT32_MAX || AssureDimension(static_cast<unsigned long>(end)) != 1) {
        KDX_LOGE("Cannot assure dimensions for storage %d", mArea);
        return -1;
    }
    // AssureDimension may have moved the stream to the file's end, and mPosition follows it, so
    // seekFor seeks back to offset when they differ.
    if (const int error = seekFor(static_cast<uint32_t>(offset), Direction::Writing)) {
        KDX_LOGE("Cannot fseek storage %d err %s", mArea, ErrorText(error).c_str());
        return -1;
    }
    if (fwrite(data, 1, length, mStream.get()) < length) {
        lostPosition();
        KDX_LOGE("Cannot write desired data for storage %d", mArea);
        return -1;
    }
    mPosition += static_cast<uint32_t>(length);
    mDirection = Direction::Writing;
    return static_cast<KDX_INT>(length);
}

KDX_INT CKDXStorageFileSystem::AssureDimension(unsigned long length) {
    if (!mStream) {
        KDX_LOGE("NULL handle for storage %d", mArea);
        return -1;
    }
    // Uses the cached size; the real end is asked for only when growth may be needed.
    if (mSize >= length) return 1;
    off_t end = -1;
    if (fseeko(mStream.get(), 0, SEEK_END) != 0 || (end = ftello(mStream.get())) < 0) {
        lostPosition();
        KDX_LOGE("Cannot fseek storage %d err %s", mArea, ErrorText(errno).c_str());
        return -1;
    }
    // After the seek either direction is legal; the first fputc then records Writing.
    mDirection = Direction::Positioned;
    if (static_cast<uint64_t>(end) < length) {
        KDX_LOGI("Increasing file size for %d", mArea);
        // One byte per call: with the end at 10 and length 16, six 0xFF bytes are added and mSize
        // becomes 16.
        for (; static_cast<uint64_t>(end) < length; ++end) {
            if (fputc(kErased, mStream.get()) == EOF) {
                lostPosition();
                KDX_LOGE("Cannot fputc storage %d", mArea);
                return -1;
            }
            mDirection = Direction::Writing;
        }
    }
    // The stream stands at the file's end, which is `length` unless the file had grown
    // behind our back.
    mSize = static_cast<uint32_t>(end);
    mPosition = mSize;
    return 1;
}

KDX_INT CKDXStorageFileSystem::EraseAll() {
    if (!mStream) {
        KDX_LOGE("NULL handle for storage %d", mArea);
        return -1;
    }
    if (const int error = seekFor(0, Direction::Writing)) {
        KDX_LOGE("Cannot fseek storage %d err %s", mArea, ErrorText(error).c_str());
        return -1;
    }
    unsigned char erased[kEraseChunk];
    memset(erased, kErased, sizeof(erased));
    // Overwrites the whole known size and never truncates: 1300 bytes go out as 512, 512 and 276.
    for (uint32_t left = mSize; left > 0;) {
        const size_t chunk = std::min<size_t>(left, sizeof(erased));
        if (fwrite(erased, 1, chunk, mStream.get()) < chunk) {
            lostPosition();
            KDX_LOGE("Cannot write desired data for storage %d", mArea);
            return -1;
        }
        left -= static_cast<uint32_t>(chunk);
        mDirection = Direction::Writing;
    }
    mPosition = mSize;
    return 1;
}

KDX_INT CKDXStorageFileSystem::Flush() {
    if (!mStream) {
        KDX_LOGE("NULL handle for storage %d", mArea);
        return -1;
    }
    if (fflush(mStream.get()) != 0) {
        KDX_LOGE("Cannot flush storage %d err %s", mArea, ErrorText(errno).c_str());
        // After a failed flush the stream's position is not trusted, so the next access seeks.
        lostPosition();
        return -1;
    }
    return 1;
}

int CKDXStorageFileSystem::seekFor(uint32_t offset, Direction direction) {
    // A buffered update stream must be repositioned when switching between reading and writing, so
    // only the same direction or a fresh position skips the seek; Unknown always seeks.
    if (offset == mPosition && (mDirection == Direction::Positioned || mDirection == direction)) {
        return 0;
    }
    if (fseeko(mStream.get(), offset, SEEK_SET) != 0) {
        // Saved before lostPosition, so the caller logs the seek's own error.
        const int error = errno;
        lostPosition();
        return error;
    }
    mPosition = offset;
    mDirection = Direction::Positioned;
    return 0;
}

void CKDXStorageFileSystem::lostPosition() {
    // Clears the error and end-of-file flags, so the next ferror check sees only its own access.
    clearerr(mStream.get());
    mDirection = Direction::Unknown;
}
