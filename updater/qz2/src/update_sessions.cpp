/*
 * Runs each update inside an EngineSession (an access object with a manager on it), between power
 * cycles. The application update reads the file through FileUpdate and Manager::DoUpdate. The CPLD
 * update publishes the session's access in global_wa for the JEDEC programmer. The checks for a
 * required update can arm force_repeat_check with the wanted CPLD version when the engine sits in
 * its bootloader and its CPLD version can't be read; the next RunCpldUpdate consumes the flag. The
 * C entries run both updates without Java, through guarded.
 */
#include "update_sessions.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include <android-base/scopeguard.h>
#include <log/log.h>

#include "cpld/jedec_parser.h"
#include "cv/clock.h"
#include "update_sources.h"

static_assert(sizeof(bool) == 1, "force_repeat_check is one byte");

bool force_repeat_check = false;
char tmp_cpld_version[40] = {};
QZ2::LowLevelAccess* global_wa = nullptr;

namespace qz2_session {

namespace {

constexpr uint32_t kPowerStepMs = 100;
constexpr uint32_t kFinalizeExtraMs = 30;

bool lessThan(const char* version, const char* wanted) {
    return strcmp(version, wanted) < 0;
}

// The repeat check armed in the bootloader: a fresh look at the CPLD version decides.
bool cpldStillNeeded() {
    bool needed;
    {
        EngineSession check;
        const char* version = check.manager.GetCpldVersion();
        // Programming goes on when the version still can't be read, or when it sorts before the
        // saved version by strcmp.
        needed = version == nullptr || lessThan(version, tmp_cpld_version);
    }
    // The flag is cleared after the check session closes, whichever way the check went; an
    // exception from the check leaves it armed.
    force_repeat_check = false;
    return needed;
}

} // namespace

void PowerCycleEngine(QZ2::LowLevelAccess& access) {
    access.EnablePower(false);
    cv_sleep_ms(kPowerStepMs);
    access.EnablePower(true);
    cv_sleep_ms(kPowerStepMs);
}

// Only std::exception is caught and logged; anything else passes through.
bool guarded(const std::function<bool()>& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        ALOGE("Exception: %s\n", e.what());
        return false;
    }
}

bool RunApplicationUpdate(JNIEnv* env, jobject obj, const char* path) {
    EngineSession session;
    PowerCycleEngine(session.access);
    session.manager.GetFirmwareVersion();
    session.manager.GetCompatibilityID();
    // The file must be set before FileUpdate is built, because its constructor reads the whole
    // file through this access object.
    session.access.SetUpdateFile(path);
    bool updated;
    {
        QZ2::FileUpdate source(&session.access);
        updated = session.manager.DoUpdate(env, obj, &source);
    }
    session.manager.GetFirmwareVersion();
    session.manager.GetCompatibilityID();
    return updated;
}

bool RunCpldUpdate(JNIEnv* env, jobject obj, const char* path) {
    EngineSession session;
    PowerCycleEngine(session.access);
    session.manager.GetCpldVersion();
    session.manager.GetCompatibilityID();

    global_wa = &session.access;
    // Clears global_wa on every exit, exceptions included, so it never points at a destroyed
    // session.
    auto release = android::base::make_scope_guard([] { global_wa = nullptr; });
    // Without the armed flag, programming always runs; with it, the fresh check decides, and a
    // skipped programming counts as success.
    const bool program = !force_repeat_check || cpldStillNeeded();
    const bool programmed = !program || parserJedecFileProgram(env, obj, path, false);

    PowerCycleEngine(session.access);
    session.manager.GetCpldVersion();
    session.manager.GetCompatibilityID();
    return programmed;
}

bool IsApplUpdateRequired(const char* wanted, const std::function<bool(uint8_t)>& idListed) {
    EngineSession session;
    if (!idListed(session.manager.GetCompatibilityID())) return false;
    const char* version = session.manager.GetFirmwareVersion();
    if (version == nullptr) return false;
    // version + 4 skips the "APPL" prefix: "APPL1.10" against "1.20" compares "1.10" with "1.20"
    // and answers true.
    if (QZ2::IsApplication(version)) return lessThan(version + 4, wanted);
    // A text that is neither an application nor a bootloader version answers false.
    return QZ2::IsBootloader(version);
}

bool IsCpldUpdateRequired(const char* wanted) {
    EngineSession session;
    const char* cpld = session.manager.GetCpldVersion();
    if (cpld != nullptr) return lessThan(cpld, wanted);
    const char* version = session.manager.GetFirmwareVersion();
    if (version == nullptr) return false;
    // An application version with no readable CPLD version answers true at once; only the
    // bootloader case arms the repeat check, saving wanted cut to 39 characters.
    if (!QZ2::IsBootloader(version)) return true;
    force_repeat_check = true;
    snprintf(tmp_cpld_version, sizeof(tmp_cpld_version), "%s", wanted);
    return true;
}

void FinalizeUpdate() {
    EngineSession session;
    PowerCycleEngine(session.access);
    cv_sleep_ms(kFinalizeExtraMs);
}

} // namespace qz2_session

bool QZ2_update_appl_ext(const char* path) {
    if (path == nullptr) return false;
    return qz2_session::guarded(
            [path] { return qz2_session::RunApplicationUpdate(nullptr, nullptr, path); });
}

bool QZ2_update_cpld_ext(const char* path) {
    if (path == nullptr) return false;
    return qz2_session::guarded(
            [path] { return qz2_session::RunCpldUpdate(nullptr, nullptr, path); });
}
