/*
 * Sets up the benchmark camera unit in the order libKDX sets up a scan. It writes empty sector
 * files and the reader type node under the test device root, adds the test camera with its offered
 * sizes, and loads the staged engine library globally. It then connects to the KDX library and
 * initialises the stub's camera with a pool of kPoolBuffers buffers. Any failing step throws
 * through check, so a constructed unit is fully set up. start enables scanning and then starts the
 * preview on libKDX's worker.
 */
#include "camera_unit.h"

#include <dlfcn.h>

#include <optional>
#include <stdexcept>

#include "com_corvane_scanner_GenericKDXScanner.h"
#include "cvtest/symbols.h"

namespace scantokdx::bench {

namespace {

constexpr char kSector0[] = "/data/scanner/sector0";
constexpr char kSector1[] = "/data/scanner/sector1";
constexpr char kReaderType[] = "/sys/devices/platform/factory_data/factory_data_reader_type";
constexpr int kPoolBuffers = 6;

void check(bool ok, const std::string& step) {
    if (!ok) throw std::runtime_error("camera unit: " + step + " failed");
}

} // namespace

CameraUnit::CameraUnit(int readerType, const char* sizes, int width, int height,
                       IKDX_CameraNotifyClient* client) {
    root.write(kSector0, "");
    root.write(kSector1, "");
    root.write(kReaderType, std::to_string(readerType) + "\n");
    cameras.addCamera(kCamera, sizes);
    // The staged engine access, which the stub's dlopen by name then finds.
    check(dlopen(cvtest::stagedPath("system/lib/libimagerport2.so").c_str(),
                 RTLD_NOW | RTLD_GLOBAL) != nullptr,
          "loading libimagerport2.so");
    // The sector arguments are the paths under the test root, and the last argument always answers
    // the same fixed name.
    check(connectToKDX(openKdxLibrary(), root.path(kSector0).c_str(), root.path(kSector1).c_str(),
                       [] { return std::optional<std::string>("com.corvane.bench"); }),
          "connectToKDX");
    camera = cvtest::kdx::camera();
    const cvtest::kdx::CameraSetUp setUp = cvtest::kdx::setUpCamera(
            client, static_cast<KDX_DWORD>(width), static_cast<KDX_DWORD>(height), kPoolBuffers);
    // Init must answer 1 and hand back exactly the six requested buffers, or the unit throws.
    check(setUp.initAnswer == 1 && setUp.buffers.size() == kPoolBuffers, "CI_Init");
    buffers = setUp.buffers;
}

CameraUnit::~CameraUnit() {
    destroyCameraStub();
}

void CameraUnit::start() {
    check(scanEnable() == 1, "scanEnable");
    int started = 0;
    // `started` is captured by reference and checked after runOnWorker returns.
    cvtest::kdx::runOnWorker([&] { started = camera->CI_Start(); });
    check(started == 1, "CI_Start");
}

} // namespace scantokdx::bench
