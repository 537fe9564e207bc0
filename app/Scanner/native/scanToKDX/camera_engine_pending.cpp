// Camera imagers until their engine stub lands: their reader types find no engine, and there
// is never a camera stub.
#include "camera_engine.h"
#include "scan_to_kdx_log.h"

namespace scantokdx {

bool init_2D_scanEngine(const KdxSetters&, const char*, int) {
    KDX_LOGE("Corvane native scanner not found");
    return false;
}

bool hasCameraStub() {
    return false;
}

int cameraSetEnable(int) {
    return -1;
}

void destroyCameraStub() {}

} // namespace scantokdx
