/*
 * Holds the process's one package layer, built at library load. Initialize takes a session from
 * the provider. LoadPackageBuffer then extracts the archive, parses the metadata, checks the rules
 * and applies them, in that order, and gives each failed step its own result code. The load's
 * entries, rules and document stay until the next load or until DeInitialize, which also ends the
 * session.
 */
#include "HighUpdateInterface/high_update_interface.h"

#include <string.h>

#include <new>

#include "HighUpdateInterface/custom_heap_file.h"

namespace {

// The package layer of the process, built when the library is loaded.
CHightUpdateInterface gPackageLayer;

} // namespace

extern "C" {

void* HUI_Malloc(unsigned size) {
    return malloc(size);
}

void* HUI_Realloc(void* pointer, unsigned size) {
    return realloc(pointer, size);
}

void HUI_Free(void* pointer) {
    free(pointer);
}

} // extern "C"

IHightUpdateInterface* IHightUpdateInterface::GetHandler() {
    return &gPackageLayer;
}

// Both sides of the file layer get their allocator here, before any load can open an in-memory
// file.
CHightUpdateInterface::CHightUpdateInterface(SessionProvider provider) : mProvider(provider) {
    SetAllocFNC(HUI_Malloc);
    SetReallocFNC(HUI_Realloc);
    SetFreeFNC(HUI_Free);
    Tiny_XML_SetAllocFNC(HUI_Malloc);
    Tiny_XML_SetFreeFNC(HUI_Free);
}

// The session is only taken here, not initialised; CheckRules and GetRunningFWVersion each
// initialise one through initialisedSession.
int CHightUpdateInterface::Initialize() {
    mSession = mProvider();
    return mSession != nullptr ? 1 : -1;
}

void CHightUpdateInterface::DeInitialize() {
    if (mSession != nullptr) {
        mSession->DeInit();
        mSession = nullptr;
    }
    releasePackage();
}

void CHightUpdateInterface::releasePackage() {
    mFiles.clear();
    mRules.clear();
    mDocument.Clear();
}

// mDocument is left alone here because tinyxml2 clears it when ParseMetadata loads the next one;
// ApplyRules' result is returned as it is.
int CHightUpdateInterface::LoadPackageBuffer(unsigned char* data, int size) {
    mFiles.clear();
    mRules.clear();
    if (LoadArchive(data, size) != 1) return -5;
    if (ParseMetadata() != 1) return -4;
    if (CheckRules() != 1) return -6;
    return ApplyRules();
}

// On bad_alloc the buffer is still freed: by `data` if the entry was never built, otherwise by the
// discarded entry.
int CHightUpdateInterface::AddNewFile(HuiBuffer data, int32_t size, std::string name) {
    try {
        auto file = std::make_unique<CUnzippedFiles>();
        file->size = size;
        file->name = std::move(name);
        file->data = std::move(data);
        mFiles.push_back(std::move(file));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

CMetadataRule* CHightUpdateInterface::NewRule() {
    return appendNew(mRules);
}

// Example: entries of 100 and 200 bytes plus a 50-byte Metadata.xml give 300.
int CHightUpdateInterface::GetUpdateSize() {
    int64_t total = 0;
    for (const auto& file : mFiles) {
        if (file->name != "Metadata.xml") total += file->size;
    }
    return static_cast<int>(total); // LoadArchive keeps it within INT32_MAX
}

// Each call asks the provider again and overwrites mSession, which keeps the provider's pointer
// even when Init fails and null is returned.
ILowUpdateInterface* CHightUpdateInterface::initialisedSession() {
    mSession = mProvider();
    if (mSession == nullptr || mSession->Init() != 1) return nullptr;
    return mSession;
}

int CHightUpdateInterface::GetRunningFWVersion(char* buffer, int size) {
    ILowUpdateInterface* session = initialisedSession();
    if (session == nullptr || session->IsRecoveryModeOn() != 0) return 0;
    return session->GetDeviceParam(SwAppVersion, buffer, size);
}

int CHightUpdateInterface::GetStatus(CUpdateStatus* status) {
    return mSession != nullptr ? mSession->GetStatus(status) : -1;
}

// Nothing is set until a session exists; a null callback is not passed on.
void CHightUpdateInterface::SetCallbacks(void (*status)(), void (*sleep)(int ms)) {
    if (mSession == nullptr) return;
    if (status != nullptr) mSession->Set_Update_Callback(status);
    if (sleep != nullptr) mSession->Set_Sleep(sleep);
}
