// Command level of the imager updater: engine commands framed from parameter records, replies
// checked, the camera-parameter queries, and the application update.
#pragma once

#include <jni.h>
#include <stdint.h>

#include <vector>

#include "cv/export.h"
#include "engine_records.h"
#include "low_level_access.h"

namespace QZ2 {

class IUpdate;

class CV_EXPORT Manager {
  public:
    // `access` is not owned and must outlive the manager.
    explicit Manager(LowLevelAccess* access);

    // Sends `command` with `param` and reads the reply; true when the engine accepted it.
    // The reply data (after the echo) goes to the start of `reply` when given.
    bool SendCommand(uint8_t command, const Param& param, std::vector<uint8_t>* reply = nullptr);

    // The engine's compatibility ID, 0xFF when refused.
    uint8_t GetCompatibilityID();
    // The reply as a text, or null when refused. The text lives in one buffer of the process,
    // valid until the next query.
    const char* GetStringCameraParam(const Param& param);
    const char* GetFirmwareVersion();
    const char* GetCpldVersion();
    const char* GetFamilyID();

    // Moves the engine into its bootloader, sends every frame of `source` and answers whether
    // the engine came back in its application. Progress goes to obj.updateProgress(II)V when
    // `env` and `obj` are given.
    bool DoUpdate(JNIEnv* env, jobject obj, IUpdate* source);

  private:
    bool enterBootloaderDirectly();
    bool enterBootloaderThroughReset();
    bool startUpdateAfterReset();

    LowLevelAccess* mAccess; // set in ctor, never changes
};

} // namespace QZ2
