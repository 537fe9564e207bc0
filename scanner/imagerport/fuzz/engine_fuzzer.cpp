// The engine's answer to the firmware-version query (any bytes, or a failed transfer), two
// version texts compared, and the camera's preview-size list for any engine and size.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "camera_context.h"
#include "cvtest/fake_i2c_engine.h"
#include "cvtest/fuzz.h"
#include "engine_channel.h"

namespace {
std::shared_ptr<cvtest::FakeI2cEngine> gEngine;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cvtest::fuzzRoot();
    gEngine = cvtest::FakeI2cEngine::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            // A failed write ends the probe before its read: no reply is queued then, so none is
            // left to answer the next input.
            const bool writeFails = input.ConsumeBool();
            gEngine->setFill(input.ConsumeIntegral<uint8_t>());
            if (writeFails) {
                gEngine->failTransfers(1);
            } else {
                gEngine->queueReply(input.ConsumeRemainingBytes<uint8_t>());
            }
            imagerport::isNewQuarzo2FW();
            gEngine->clearMessages();
            break;
        }
        case 1: {
            const std::string a = input.ConsumeRandomLengthString(32);
            const std::string b = input.ConsumeRemainingBytesAsString();
            const int ab = imagerport::compareVersions(a.c_str(), b.c_str());
            const int ba = imagerport::compareVersions(b.c_str(), a.c_str());
            if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) __builtin_trap();
            break;
        }
        default: {
            const int readerType = input.ConsumeIntegralInRange(0, 20);
            const int width = input.ConsumeIntegral<int>();
            const int height = input.ConsumeIntegral<int>();
            const std::string sizes = input.ConsumeRemainingBytesAsString();
            CameraContext::isPreviewCorrect(sizes.c_str(), readerType, width, height);
            break;
        }
    }
    return 0;
}
