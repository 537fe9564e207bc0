// Natives of the Java scanner classes and the binding of the scanning library libKDX to the
// storage areas and the engine of the unit's reader type.
#pragma once

#include <jni.h>

#include <functional>
#include <optional>
#include <string>

#include "cv/export.h"
#include "kdx_interfaces.h"

namespace android {

// Registers the natives of GenericKDXScanner and KDXCmdThread: the result of the second
// registration, or -1 when the scanner class is missing.
CV_EXPORT int register_scanner_GenericKDXScanner(JNIEnv* env);
// Destroys the current camera stub; 0.
CV_EXPORT int unregister_scanner_GenericKDXScanner(JNIEnv* env);

} // namespace android

namespace scantokdx {

// Reader types (factory data) with an engine of their own.
constexpr int kReaderFerrox = 8;
constexpr int kReaderZirra = 15;
constexpr int kReaderLumoraEl16 = 16;
constexpr int kReaderLumoraEl17 = 17;

// The setters of libKDX.
struct KdxSetters {
    KDX_SetStorageInterface_t setStorage;
    KDX_SetScanengineI2CInterface_t setI2C;
    KDX_SetBuffersAllocatorInterface_t setBuffersAllocator;
    KDX_SetScanengineUsartInterface_t setUsart;
    KDX_SetScanengineSpiInterface_t setSpi;
};

// Opens libKDX.so (never closed) and looks up its setters. Ends the process through the
// log's assert call when the library or a setter is missing.
KdxSetters openKdxLibrary();

// Hands libKDX two new storage areas over the given files, then the engine stub of the unit's
// reader type. `packageName` (the calling application, or none) is asked for only by the
// camera branch. True when the engine stub was handed over.
bool connectToKDX(const KdxSetters& kdx, const char* sector0Path, const char* sector1Path,
                  const std::function<std::optional<std::string>()>& packageName);

// Destroys the SPI stub: true on SPI units, false (with an error line) elsewhere.
bool deinitLowLevel();

// The camera stub's set_enable(1) / set_enable(0): 1 or 0; -1 without a camera stub.
int scanEnable();
int scanDisable();

// Destroys the current camera stub, if any: its engine is switched off and de-initialised.
void destroyCameraStub();

} // namespace scantokdx
