/*
 * Sets up the imager engine once, when the stub is built, with a fixed record chosen by reader
 * type, so libKDX's later CI_Init returns 1 without calling the engine.
 */
#include "CKDXLumoraElMobileStub.h"

#include "scan_to_kdx_log.h"

namespace {

constexpr const char* kTag = "CV-scanToKDX_Stub";
constexpr int kReaderLumoraEl17 = 17;

// Fixed init records of the two imagers.
const SE_init_Parameters kLumoraEl16Init = {"android", 640, 480};
const SE_init_Parameters kLumoraEl17Init = {"android", 1408, 800};

} // namespace

CKDXLumoraElMobileStub::CKDXLumoraElMobileStub(scantokdx::ImagerEngine engine, int readerType)
    : CKDXMobileStub(std::move(engine)) {
    const SE_init_Parameters& record =
            readerType == kReaderLumoraEl17 ? kLumoraEl17Init : kLumoraEl16Init;
    // A nonzero answer from the engine's init counts as success, as in the base stub's result();
    // construction goes on either way.
    if (device()->init(&record) != 0) {
        KDX_LOGE("LumoraEl Scanner init OK\n");
    } else {
        KDX_LOGE("LumoraEl Scanner init failed\n");
    }
}

CKDXLumoraElMobileStub::~CKDXLumoraElMobileStub() {
    KDX_TRACE(kTag);
}

KDX_INT CKDXLumoraElMobileStub::CI_Init(const CKDX_Camera_InitParams&) {
    KDX_TRACE(kTag);
    return 1;
}
