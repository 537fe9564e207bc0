// The common part of every update source, and the in-memory image with its device families.
#include <algorithm>
#include <stdexcept>

#include "update_sources.h"

namespace QZ2 {

// This default answer lets DoUpdate go on without any check.
int IUpdate::IsCompatible(uint8_t, const char*) {
    return kDontKnow;
}

IUpdate::~IUpdate() = default;

uint8_t IUpdate::Next() {
    if (Done()) throw std::runtime_error("bad frame format");
    return _Next();
}

bool IUpdate::GetNextFrame(Frame* frame) {
    if (Done()) return false;
    const uint8_t high = Next();
    const uint8_t low = Next();
    // Example: the bytes 00 03 give length 3 and a 5-byte frame, which holds the length field and
    // three data bytes.
    const uint32_t length = uint32_t{high} << 8 | low;
    // Beyond this the frame size no longer fits its 16 bits.
    if (length > 0xFFFDu) throw std::runtime_error("bad frame format");
    frame->bytes.resize(length + 2);
    frame->bytes[0] = high;
    frame->bytes[1] = low;
    // A truncated image throws from Next here and leaves the frame partly filled.
    for (uint32_t i = 0; i < length; ++i)
        frame->bytes[2 + i] = Next();
    frame->size = static_cast<uint16_t>(length + 2);
    return true;
}

std::map<std::string, std::set<std::string>> init_DEVICE_FAMILY_MAP() {
    return {{"QUARZO_2", {"KR7342", "KR7452"}}};
}

HeaderUpdate::HeaderUpdate(const FirmwareData& data) : mData(&data) {}

int HeaderUpdate::IsCompatible(uint8_t compatibilityId, const char* familyId) {
    const auto families = init_DEVICE_FAMILY_MAP();
    const auto family = families.find(mData->familyName ? mData->familyName : "");
    // A family name missing from the map, or a null one, skips the family check; a listed family
    // needs the engine's family ID among its model codes.
    if (family != families.end() && (familyId == nullptr || family->second.count(familyId) == 0)) {
        return kBadDeviceId;
    }
    const uint8_t* ids = mData->compatibilityIds;
    // With no ID list, every compatibility ID is refused.
    if (ids == nullptr) return kBadCompatibilityId;
    const uint8_t* end = ids + mData->compatibilityIdCount;
    return std::find(ids, end, compatibilityId) != end ? kCompatible : kBadCompatibilityId;
}

uint32_t HeaderUpdate::GetTotalLength() {
    return mData->imageSize;
}

// There is no bound check here; IUpdate::Next calls this only after Done() answers false.
uint8_t HeaderUpdate::_Next() {
    return mData->image[mPosition++];
}

bool HeaderUpdate::Done() {
    return mPosition >= mData->imageSize;
}

} // namespace QZ2
