// Update sessions of the imager updater: an access object with a manager on it, the power
// cycle around each update, the two updates and the version checks that say whether one is
// needed. Failures are raised as std::runtime_error; the entries catch them.
#pragma once

#include <jni.h>
#include <stdint.h>

#include <functional>

#include "cv/export.h"
#include "low_level_access.h"
#include "manager.h"

extern "C" {
// Armed when the CPLD version could not be read in the bootloader; consumed by the next CPLD run.
CV_EXPORT extern bool force_repeat_check;
// The wanted CPLD version saved with force_repeat_check.
CV_EXPORT extern char tmp_cpld_version[40];
// The access object of the running CPLD update, through which the CPLD commands travel.
CV_EXPORT extern QZ2::LowLevelAccess* global_wa;

// The two updates without Java (no progress reports); false on any failure, logged.
CV_EXPORT bool QZ2_update_appl_ext(const char* path);
CV_EXPORT bool QZ2_update_cpld_ext(const char* path);
}

namespace qz2_session {

struct EngineSession {
    QZ2::LowLevelAccess access;
    QZ2::Manager manager{&access};
};

// power_enable "0", 100 ms, "1", 100 ms.
void PowerCycleEngine(QZ2::LowLevelAccess& access);

// True when the engine came back in its application.
bool RunApplicationUpdate(JNIEnv* env, jobject obj, const char* path);
// True when programming succeeded or the repeat check found it not needed.
bool RunCpldUpdate(JNIEnv* env, jobject obj, const char* path);

// Whether the engine needs the application version `wanted`; false unless `idListed` holds
// for the engine's compatibility ID.
bool IsApplUpdateRequired(const char* wanted, const std::function<bool(uint8_t)>& idListed);
// Whether the engine needs the CPLD version `wanted`; may arm the repeat check.
bool IsCpldUpdateRequired(const char* wanted);
// Power cycle after an update, then 30 ms.
void FinalizeUpdate();

// Runs `work`; an exception is logged ("Exception: %s\n") and answers false.
bool guarded(const std::function<bool()>& work);

} // namespace qz2_session
