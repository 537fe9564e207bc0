// The application firmware update: from the application into the bootloader, every frame with
// its acknowledgement, then back to the application.
#include <stdexcept>
#include <string>

#include "cv/clock.h"
#include "java_progress.h"
#include "manager.h"
#include "update_sources.h"

namespace QZ2 {

namespace {

constexpr int kAttempts = 100;
constexpr uint32_t kFrameAnswerDelayMs = 100;
constexpr uint8_t kFrameTaken = 0x11;
constexpr uint8_t kNoAnswer = 0x66; // reply preset; reads "UNKNOWN"

constexpr const char* kCompatibilityNames[] = {"YES", "BAD_DEVICE_ID", "BAD_COMPATIBILITY_ID",
                                               "DONTKNOW"};
constexpr const char* kReplyNames[] = {
        "OK", "BAD_CRC", "BAD_SIGNATURE", "BAD_DEVICE_ID", "BAD_COMPATIBILITY_ID", "UNKNOWN"};
constexpr unsigned kUnknownReply = 5;

void checkCompatibility(Manager& manager, IUpdate* source) {
    const uint8_t compatibilityId = manager.GetCompatibilityID();
    const int answer = source->IsCompatible(compatibilityId, manager.GetFamilyID());
    if (answer == kCompatible || answer == kDontKnow) return;
    // Only answers 1 and 2 are named from the table; any other refusal, negative answers included,
    // reads DONTKNOW.
    const bool named = answer > 0 && answer < kDontKnow;
    throw std::runtime_error(std::string("update is not compatible with installed module: ") +
                             (named ? kCompatibilityNames[answer] : "DONTKNOW"));
}

const char* replyName(uint8_t reply) {
    // Replies step by 0x11: 0x11 gives index 0 ("OK"), 0x22 gives index 1 ("BAD_CRC") and the
    // preset 0x66 gives index 5. Anything below 0x11 wraps to a large index and clamps to UNKNOWN,
    // like anything above the table.
    const unsigned index = static_cast<unsigned>(reply / 17) - 1u; // wraps below 0x11
    return kReplyNames[index < kUnknownReply ? index : kUnknownReply];
}

} // namespace

// Asks the running application to jump to its bootloader, then starts the update there. It makes
// up to 100 attempts, 30 ms apart, and an exception counts as a refusal.
bool Manager::enterBootloaderDirectly() {
    for (int left = kAttempts; left > 0; --left) {
        try {
            if (SendCommand(kStartBootloader, START_BOOTLOADER::MAGIC)) {
                // The wait shrinks with each attempt: 2000 us on the first (left 100) and 1010 us
                // on the last.
                cv_sleep_us(10u * static_cast<uint32_t>(left) + 1000u);
                if (SendCommand(kStartUpdate, START_UPDATE::ENABLE)) {
                    cv_sleep_ms(1);
                    return true;
                }
            }
        } catch (const std::exception&) {
            // counts as a refused attempt
        }
        cv_sleep_ms(30);
    }
    return false;
}

// After a reset, polls the firmware version until it can be read; only a bootloader version leads
// on to START_UPDATE. An unreadable version and an exception from START_UPDATE each use one of 100
// reads. A refusal or a non-bootloader version ends the call at once with false.
bool Manager::startUpdateAfterReset() {
    for (int reads = 0; reads < kAttempts;) {
        const char* version = nullptr;
        try {
            version = GetFirmwareVersion();
        } catch (const std::exception&) {
        }
        if (version == nullptr) {
            ++reads;
            continue;
        }
        if (!IsBootloader(version)) return false;
        cv_sleep_ms(1);
        try {
            if (!SendCommand(kStartUpdate, START_UPDATE::ENABLE)) return false;
            cv_sleep_ms(1);
            return true;
        } catch (const std::exception&) {
            ++reads; // back to reading the version
        }
    }
    return false;
}

// Fallback path: up to 100 power resets into the bootloader, each followed by the version polling
// above.
bool Manager::enterBootloaderThroughReset() {
    for (int left = kAttempts; left > 0; --left) {
        mAccess->ResetPower();
        if (startUpdateAfterReset()) return true;
    }
    return false;
}

bool Manager::DoUpdate(JNIEnv* env, jobject obj, IUpdate* source) {
    checkCompatibility(*this, source);
    // Compatibility is settled before the engine leaves its application; the reset path runs only
    // when the direct path failed.
    if (!enterBootloaderDirectly() && !enterBootloaderThroughReset()) {
        throw std::runtime_error("can't start update");
    }

    const uint32_t total = source->GetTotalLength();
    qz2_progress::JavaProgress progress(env, obj);
    progress.report(0, static_cast<int>(total));

    uint32_t sent = 0;
    Frame frame;
    while (source->GetNextFrame(&frame)) {
        // The preset stays when nothing was read into the reply, and it names UNKNOWN.
        uint8_t reply = kNoAnswer;
        mAccess->SendReceive(frame.bytes.data(), frame.size, &reply, 1, kFrameAnswerDelayMs);
        if (reply != kFrameTaken) {
            throw std::runtime_error(std::string("scan engine says: ") + replyName(reply) +
                                     ", update interrupted");
        }
        // Progress counts whole frames, length fields included, which is the same measure
        // GetTotalLength uses.
        sent += frame.size;
        progress.report(static_cast<int>(sent), static_cast<int>(total));
    }

    // After the last frame the engine gets 100 ms before its version text decides success.
    cv_sleep_ms(100);
    return IsApplication(GetFirmwareVersion());
}

} // namespace QZ2
