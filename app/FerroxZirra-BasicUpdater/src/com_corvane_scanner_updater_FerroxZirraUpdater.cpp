// Natives of com.corvane.scanner.updater.FerroxZirraUpdater, the status and sleep call-backs of
// an update and the log line of its result. Everything runs on the calling Java thread.
#include <fcntl.h>
#include <jni.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <android-base/unique_fd.h>

#include <log/log.h>
#include <nativehelper/JNIHelp.h>

#include "HighUpdateInterface/high_update_interface.h"
#include "WinUnixSyncro/win_unix_syncro.h"
#include "updater_jni.h"
#include "updater_log.h"

namespace {

constexpr char kClassName[] = "com/corvane/scanner/updater/FerroxZirraUpdater";
constexpr char kLogSource[] = "com_corvane_scanner_updater_FerroxZirraUpdater";

// Process-wide state of the library; no lock: Java runs one native of it at a time.
struct UpdaterState {
    // Obtained lazily by native_initialize or native_isUpdateRequired. It is never reset, so after
    // native_deInitialize the same handler is reused.
    IHightUpdateInterface* updateInterface = nullptr;
    jobject updater = nullptr;          // global reference: receives the progress
    jmethodID progressMethod = nullptr; // updateProgress(II)V, null when the class has none
    JNIEnv* callbackEnv = nullptr;      // set while an update runs
    // Lets the transfer report skip a percent equal to the last one logged. Starting from -1 means
    // the first 0 of the first update is reported.
    int32_t lastPercent = -1;           // kept across updates
};
UpdaterState gState;

struct FileLabels {
    const char* transfer;
    const char* error;
};

// Labels of the status reports by file type.
constexpr FileLabels kLabels[] = {
        {"Bootloader: ", "Bootloader"},   {"Updater: ", "Updater"},
        {"Application: ", "Application"}, {"Configuration: ", "Configuration"},
        {"Launcher: ", "Launcher: "},     {"CPLD: ", "CPLD: "},
        {"Motor: ", "Motor: "},
};
constexpr FileLabels kUnknownLabels = {"Unable to recognize the transferring file type: ",
                                       " Unable to recognize the transferring file type: "};

// Maps a file type from 0 to 6 to its labels, for example 3 gives "Configuration: " and
// "Configuration"; -1 or 7 gives the unknown-type labels.
const FileLabels& labelsOf(int32_t fileType) {
    const int32_t count = static_cast<int32_t>(sizeof(kLabels) / sizeof(kLabels[0]));
    return fileType >= 0 && fileType < count ? kLabels[fileType] : kUnknownLabels;
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

struct ResultText {
    int result;
    int priority;
    const char* text;
};

// Log lines for the results of LoadPackageBuffer. A result not listed here is not logged at all.
constexpr ResultText kResultTexts[] = {
        {1, ANDROID_LOG_INFO, "Update successful"},
        {0, ANDROID_LOG_ERROR, "Generic error"},
        {-1, ANDROID_LOG_ERROR, "Transfer file error"},
        {-2, ANDROID_LOG_ERROR, "Update execution error"},
        {-3, ANDROID_LOG_ERROR, "Unable to hook the bootloader"},
        {-4, ANDROID_LOG_ERROR, "Metadata parsing error"},
        {-5, ANDROID_LOG_ERROR, "Load archive error"},
        {-6, ANDROID_LOG_ERROR, "Rule checking error"},
};

// Does nothing outside an update, because callbackEnv is only set while native_updateScanEngine
// runs LoadPackageBuffer on this same thread. It also does nothing when no Java object or
// updateProgress method was found.
void reportProgress(int32_t percent, int total) {
    JNIEnv* env = gState.callbackEnv;
    if (gState.updater == nullptr || gState.progressMethod == nullptr || env == nullptr) return;
    env->CallVoidMethod(gState.updater, gState.progressMethod, percent, total);
    if (env->ExceptionCheck()) env->ExceptionClear(); // the update goes on
}

} // namespace

// Returns the whole file in one buffer and stores its length in `*size`; on any failure it logs,
// returns null and leaves `*size` untouched. The file is checked before it is read: it must open,
// be a regular file, have a size that fits in an int, and end exactly where that size says.
fz::PackageBuffer fz::readPackage(const char* path, int* size) {
    // Opened without blocking (a FIFO without a writer would hold the open) and without taking a
    // terminal as the caller's controlling one. Only a regular file (or a link to one) is read;
    // reads of a regular file do not heed O_NONBLOCK.
    android::base::unique_fd fd(open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat record {};
    if (fd < 0 || fstat(fd.get(), &record) != 0 || !S_ISREG(record.st_mode)) {
        FZ_LOCATED(ANDROID_LOG_ERROR, "updateNow", "Cannot open FW file!");
        return nullptr;
    }
    // Ownership moves from the unique_fd to the stream here, so the descriptor is not closed
    // twice; until fdopen succeeds it has no owner, so it is closed by hand on failure.
    const int descriptor = fd.release(); // the stream's from here
    const std::unique_ptr<FILE, FileCloser> file(fdopen(descriptor, "rb"));
    if (file == nullptr) {
        close(descriptor);
        FZ_LOCATED(ANDROID_LOG_ERROR, "updateNow", "Cannot open FW file!");
        return nullptr;
    }
    // The size comes from seeking to the end. A size above INT32_MAX is refused because it is
    // handed back as an int to LoadPackageBuffer.
    const off_t end = fseeko(file.get(), 0, SEEK_END) == 0 ? ftello(file.get()) : -1;
    if (end < 0 || end > INT32_MAX || fseeko(file.get(), 0, SEEK_SET) != 0) {
        FZ_LOCATED(ANDROID_LOG_ERROR, "updateNow", "Cannot open FW file!");
        return nullptr;
    }
    const size_t length = static_cast<size_t>(end);
    // An empty file still asks malloc for 1 byte, so a null buffer means only that allocation
    // failed; such a file then reads 0 bytes and yields a size of 0.
    PackageBuffer buffer(static_cast<unsigned char*>(malloc(length > 0 ? length : 1)));
    if (buffer == nullptr) {
        FZ_LOCATED(ANDROID_LOG_ERROR, "updateNow", "Cannot allocate buffer!");
        return nullptr;
    }
    // The file must end where its size said.
    if (fread(buffer.get(), 1, length, file.get()) != length || fgetc(file.get()) != EOF ||
        ferror(file.get())) {
        FZ_LOCATED(ANDROID_LOG_ERROR, "updateNow", "Cannot open FW file!");
        return nullptr;
    }
    *size = static_cast<int>(length);
    return buffer;
}

namespace {

// Calls Initialize on every call, even when the handler is already held. If Initialize does not
// return 1, the handler stays stored and the previous Java reference is kept.
jboolean native_initialize(JNIEnv* env, jobject, jobject updater) {
    if (gState.updateInterface == nullptr)
        gState.updateInterface = IHightUpdateInterface::GetHandler();
    if (gState.updateInterface == nullptr || gState.updateInterface->Initialize() != 1) {
        FZ_LOCATED(ANDROID_LOG_FATAL, "initializeUpdater",
                   "Cannot initialize lower updater interface!");
        return JNI_FALSE;
    }
    // A second call replaces the receiver of the progress reports, so the old global reference is
    // deleted first.
    if (gState.updater != nullptr) env->DeleteGlobalRef(gState.updater);
    gState.updater = updater != nullptr ? env->NewGlobalRef(updater) : nullptr;
    return JNI_TRUE;
}

// Always answers true. The handler pointer is kept, so a later native_initialize only calls
// Initialize again.
jboolean native_deInitialize(JNIEnv* env, jobject) {
    if (gState.updateInterface != nullptr) gState.updateInterface->DeInitialize();
    if (gState.updater != nullptr) {
        env->DeleteGlobalRef(gState.updater);
        gState.updater = nullptr;
    }
    return JNI_TRUE;
}

// Returns the strncmp of the wanted version against the running one, limited to the count the
// interface returned. For example, running "1.2" with count 3 and wanted "1.3" gives a positive
// value. It returns 1 when no running version is read, and 0 for a null string or a failed
// initialization.
jint native_isUpdateRequired(JNIEnv* env, jobject, jstring wanted) {
    if (wanted == nullptr) {
        FZ_LOCATED(ANDROID_LOG_DEBUG, "updateRequired", "Wanted version cannot be null!");
        return 0;
    }
    if (gState.updateInterface == nullptr) {
        FZ_LOCATED(ANDROID_LOG_FATAL, "updateRequired", "Update interface is not initialized!");
        IHightUpdateInterface* updateInterface = IHightUpdateInterface::GetHandler();
        if (updateInterface == nullptr || updateInterface->Initialize() != 1) {
            FZ_LOCATED(ANDROID_LOG_FATAL, "updateRequired",
                       "Cannot initialize lower updater interface!");
            return 0;
        }
        gState.updateInterface = updateInterface;
        FZ_LOCATED(ANDROID_LOG_FATAL, "updateRequired", "Initialized now!");
    }
    // The buffer is zero-filled so the debug log reads a terminated string when fewer than 128
    // bytes are written.
    char running[128] = {};
    const int count = gState.updateInterface->GetRunningFWVersion(running, sizeof(running));
    if (count < 1) return 1;
    const char* text = env->GetStringUTFChars(wanted, nullptr);
    // A null result means an exception is pending; it is cleared and the call answers 0.
    if (text == nullptr) {
        env->ExceptionClear();
        return 0;
    }
    ALOGD("GOT: %s - %s", running, text);
    const int comparison = strncmp(text, running, static_cast<size_t>(count));
    ALOGD("strncmp returns %d", comparison);
    env->ReleaseStringUTFChars(wanted, text);
    return comparison;
}

jboolean native_updateScanEngine(JNIEnv* env, jobject, jstring path) {
    if (gState.updateInterface == nullptr) {
        FZ_LOCATED(ANDROID_LOG_ERROR, "updateNow", "Update interface is not initialized!");
        return JNI_FALSE;
    }
    const char* text = path != nullptr ? env->GetStringUTFChars(path, nullptr) : nullptr;
    if (text == nullptr) {
        if (path != nullptr) env->ExceptionClear();
        FZ_LOCATED(ANDROID_LOG_FATAL, "updateNow", "Package cannot be null!");
        return JNI_FALSE;
    }
    ALOGD("FW path: %s", text);
    int size = 0;
    fz::PackageBuffer package = fz::readPackage(text, &size);
    // The path string is released once the file is in memory, before the update runs.
    env->ReleaseStringUTFChars(path, text);
    if (package == nullptr) return JNI_FALSE;

    // The env is valid only on this thread, and it is cleared right after so no call-back uses it
    // once the update ends.
    gState.callbackEnv = env;
    gState.updateInterface->SetCallbacks(OnUpdateStatus, SleepForUpdater);
    const int result = gState.updateInterface->LoadPackageBuffer(package.get(), size);
    gState.callbackEnv = nullptr;
    android::ManageReturn(result);
    return result == 1 ? JNI_TRUE : JNI_FALSE;
}

// The names and signatures must match the native declarations of the Java class, or registration
// fails.
const JNINativeMethod kMethods[] = {
        {"native_initialize", "(Lcom/corvane/scanner/updater/FerroxZirraUpdater;)Z",
         reinterpret_cast<void*>(native_initialize)},
        {"native_deInitialize", "()Z", reinterpret_cast<void*>(native_deInitialize)},
        {"native_isUpdateRequired", "(Ljava/lang/String;)I",
         reinterpret_cast<void*>(native_isUpdateRequired)},
        {"native_updateScanEngine", "(Ljava/lang/String;)Z",
         reinterpret_cast<void*>(native_updateScanEngine)},
};

} // namespace

// For a transfer, first_detail is the file type and second_detail the percent. Only multiples of
// 10 that differ from the last one are logged and reported, so 10, 13, 20, 20 gives 10 and then
// 20. For an error, first_detail is the stage and second_detail the file type.
void OnUpdateStatus() {
    IHightUpdateInterface* updateInterface = IHightUpdateInterface::GetHandler();
    CUpdateStatus status{};
    if (updateInterface->GetStatus(&status) != 1) return;
    switch (status.state) {
        case fz::kStatusTransfer: {
            const int32_t percent = status.second_detail;
            if (percent % 10 != 0 || percent == gState.lastPercent) return;
            char text[128];
            snprintf(text, sizeof(text), "Transferring %s", labelsOf(status.first_detail).transfer);
            const int total = updateInterface->GetUpdateSize();
            ALOGD("%s%d - %d", text, percent, total);
            gState.lastPercent = percent;
            reportProgress(percent, total);
            return;
        }
        case fz::kStatusError:
            if (status.first_detail == fz::kStageTransfer) {
                char text[128];
                snprintf(text, sizeof(text), "Error while transferring %s",
                         labelsOf(status.second_detail).error);
                ALOGE("%s - Restarting...", text);
            } else if (status.first_detail == fz::kStageBootloader) {
                ALOGE("Error on synchonizing with bootloader");
            }
            return;
        case fz::kStatusSynchronising:
            ALOGI("Synchronizing with bootloader...");
            return;
        default:
            return;
    }
}

void SleepForUpdater(int ms) {
    win_unix_syncro::Sleep(static_cast<unsigned long>(ms));
}

namespace android {

// Logs the text of the first entry whose result matches, at that entry's priority.
void ManageReturn(int result) {
    for (const ResultText& line : kResultTexts) {
        if (line.result == result) {
            __android_log_print(line.priority, LOG_TAG, "%s", line.text);
            return;
        }
    }
}

// A missing class returns -1 without registering anything. A missing updateProgress method only
// leaves progress reports off, and the natives are still registered.
int register_Ferrox_Zirra_Updater(JNIEnv* env) {
    jclass cls = env->FindClass(kClassName);
    if (cls == nullptr) {
        env->ExceptionClear(); // the library still loads
        return -1;
    }
    gState.progressMethod = env->GetMethodID(cls, "updateProgress", "(II)V");
    if (gState.progressMethod == nullptr) env->ExceptionClear(); // no progress reports
    env->DeleteLocalRef(cls);
    return jniRegisterNativeMethods(env, kClassName, kMethods,
                                    sizeof(kMethods) / sizeof(kMethods[0]));
}

} // namespace android
