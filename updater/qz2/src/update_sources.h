// Update sources: the firmware image byte by byte, cut into frames (a 2-byte length L, high
// byte first, then L bytes; the frame sent is all L+2 bytes), with its total size and a
// judgement of whether it suits the installed engine.
#pragma once

#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cv/export.h"
#include "low_level_access.h"

namespace QZ2 {

// Answers of IUpdate::IsCompatible.
enum Compatibility : int {
    kCompatible = 0,         // "YES"
    kBadDeviceId = 1,        // "BAD_DEVICE_ID"
    kBadCompatibilityId = 2, // "BAD_COMPATIBILITY_ID"
    kDontKnow = 3,           // "DONTKNOW"
};

struct CV_EXPORT Frame {
    std::vector<uint8_t> bytes;
    uint16_t size = 0;
};

class CV_EXPORT IUpdate {
  public:
    // The engine's compatibility ID and family ID (null when unknown).
    virtual int IsCompatible(uint8_t compatibilityId, const char* familyId);
    // Bytes of the whole image, length fields included.
    virtual uint32_t GetTotalLength() = 0;
    virtual ~IUpdate();
    virtual uint8_t _Next() = 0;
    virtual bool Done() = 0;

    // The next image byte; "bad frame format" when none is left.
    uint8_t Next();
    // The next frame into `frame`; false (frame untouched) when the image is exhausted.
    bool GetNextFrame(Frame* frame);
};

// A hex-text update file read whole through the access object, whose update file is set.
// The text is checked when built: even size up to 0x40000 characters, hexadecimal digits only,
// and a chain of frames ending exactly at its end.
class CV_EXPORT FileUpdate : public IUpdate {
  public:
    class CV_EXPORT CharHex {
      public:
        explicit CharHex(uint32_t count);
        uint8_t* GetBuffer();
        bool IsEOF() const;
        // The byte of the next two characters (0 at the end).
        uint8_t Next();

      private:
        std::vector<uint8_t> mChars;
        size_t mCursor = 0;
    };

    explicit FileUpdate(LowLevelAccess* access);
    uint32_t GetTotalLength() override;
    uint8_t _Next() override;
    bool Done() override;

  private:
    FileUpdate(LowLevelAccess* access, uint32_t size);

    LowLevelAccess* mAccess; // not owned
    CharHex mText;
};

// An image held in memory.
struct CV_EXPORT FirmwareData {
    uint32_t headerVersion; // layout version of the record; not read by the sources
    const char* familyName;
    const uint8_t* compatibilityIds;
    uint32_t compatibilityIdCount;
    const uint8_t* image;
    uint32_t imageSize;
};

class CV_EXPORT HeaderUpdate : public IUpdate {
  public:
    explicit HeaderUpdate(const FirmwareData& data);
    int IsCompatible(uint8_t compatibilityId, const char* familyId) override;
    uint32_t GetTotalLength() override;
    uint8_t _Next() override;
    bool Done() override;

  private:
    const FirmwareData* mData; // not owned
    uint32_t mPosition = 0;
};

// Family name -> the engine model codes of that family.
CV_EXPORT std::map<std::string, std::set<std::string>> init_DEVICE_FAMILY_MAP();

} // namespace QZ2
