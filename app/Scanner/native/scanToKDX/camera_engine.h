// Camera imager branch of connectToKDX and the current camera stub.
#pragma once

#include "com_corvane_scanner_GenericKDXScanner.h"

namespace scantokdx {

// Builds the camera stub for `readerType`, makes it current and hands its I2C, camera and
// buffer-allocator views to libKDX: true when both setters accept them.
bool init_2D_scanEngine(const KdxSetters& kdx, const char* packageName, int readerType);

bool hasCameraStub();
// set_enable of the current camera stub's engine: the engine's 1 or 0.
int cameraSetEnable(int enable);
// Destroys the current camera stub, if any: its engine is switched off and de-initialised.
void destroyCameraStub();

} // namespace scantokdx
