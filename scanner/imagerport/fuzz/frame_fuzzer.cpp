// Preview frames of any size and content through the frame path, with the settled frame size,
// skip count and request state chosen by the input. A frame is copied into the requested
// buffer only whole; nothing is read or written outside the frame or the buffer.
#include <stdint.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "camera_context.h"
#include "cvtest/fake_camera_service.h"
#include "cvtest/fuzz.h"

namespace {

android::sp<CameraContext> gContext;
std::vector<uint8_t> gBuffer; // exactly one settled frame
const void* gDelivered = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cvtest::fuzzRoot();
    gContext = new CameraContext(1, "fuzz");
    gContext->setFrameCallback([](size_t, void* buffer) { gDelivered = buffer; }, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    CameraContext::sWidth = input.ConsumeIntegralInRange(0, 64);
    CameraContext::sHeight = input.ConsumeIntegralInRange(0, 64);
    gBuffer.assign(static_cast<size_t>(CameraContext::sWidth * CameraContext::sHeight), 0);
    gContext->skipFrame(input.ConsumeIntegralInRange(-2, 2));
    if (input.ConsumeBool()) {
        gContext->enablePreviewCallbacks();
    } else {
        gContext->disablePreviewCallbacks();
    }
    if (input.ConsumeBool()) {
        gContext->setFrameBuffer(gBuffer.data());
    } else {
        gContext->clearFrameBuffer();
    }
    const int32_t msgType = input.ConsumeIntegral<int32_t>();
    const std::vector<uint8_t> frame = input.ConsumeRemainingBytes<uint8_t>();
    gDelivered = nullptr;
    gContext->postData(msgType, cvtest::frameMemory(frame), nullptr);
    if (gDelivered != nullptr && (gDelivered != gBuffer.data() || frame.size() < gBuffer.size() ||
                                  !std::equal(gBuffer.begin(), gBuffer.end(), frame.begin()))) {
        __builtin_trap();
    }
    gContext->clearFrameBuffer();
    return 0;
}
