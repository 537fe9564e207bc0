// A camera unit for the bridge's benchmarks: the staged engine access (libimagerport2.so) behind
// the camera stub, the test camera service offering the engine's sizes, and the stand-in libKDX
// holding the stub's views, set up as libKDX sets up a scan.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cvtest/device_root.h"
#include "cvtest/fake_camera_service.h"
#include "cvtest/fake_kdx.h"

namespace scantokdx::bench {

constexpr int kCamera = 1;

struct CameraUnit {
    // The engine at `width` x `height` on a unit of `readerType` whose camera offers `sizes`;
    // `client` gets the frame notifications. Throws when a step fails.
    CameraUnit(int readerType, const char* sizes, int width, int height,
               IKDX_CameraNotifyClient* client);
    ~CameraUnit();
    CameraUnit(const CameraUnit&) = delete;
    CameraUnit& operator=(const CameraUnit&) = delete;

    // Switches the engine on and starts the preview, on libKDX's thread.
    void start();

    cvtest::DeviceRoot root;
    cvtest::FakeCameraService cameras;
    IKDX_CameraInterface* camera = nullptr; // the stub's camera view
    std::vector<void*> buffers;             // the six frame buffers, in pool order
};

} // namespace scantokdx::bench
