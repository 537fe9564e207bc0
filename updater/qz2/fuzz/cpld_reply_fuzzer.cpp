// CPLD replies: the whole programming sequence against an engine that answers every read with
// bytes of the input (then zeros), over a small NVCM0 data file of the input's making. The
// result must be one of the programming codes.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "cpld/cpld_commands.h"
#include "cv/clock.h"
#include "cvtest/fake_i2c_engine.h"
#include "cvtest/fuzz.h"
#include "update_sessions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cvtest::DeviceRoot& root = cvtest::fuzzRoot();
    static const std::shared_ptr<cvtest::FakeI2cEngine> engine = [] {
        cv_clock_set_virtual(1);
        auto installed = cvtest::FakeI2cEngine::install();
        installed->setFill(0x00);
        return installed;
    }();
    FuzzedDataProvider input(data, size);

    auto* record = static_cast<jedecFields*>(calloc(1, sizeof(jedecFields)));
    initParserData(record);
    record->securitySetting = input.ConsumeIntegralInRange<uint8_t>(0, 3);
    record->nvcm0Length = input.ConsumeBool() ? 8 : 0;
    const std::string rows = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 40));
    root.write("/data/NVCM0_Data.bin", rows);
    snprintf(record->paths[kNvcm0File], sizeof(record->paths[kNvcm0File]), "%s",
             root.path("/data/NVCM0_Data.bin").c_str());
    record->files[kNvcm0File] = fopen(record->paths[kNvcm0File], "ab");

    engine->dropReplies();
    engine->clearMessages();
    while (input.remaining_bytes() > 0) {
        engine->queueReply(input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 20)));
    }
    QZ2::LowLevelAccess access;
    global_wa = &access;
    const short result = programXcpldDevice(record);
    global_wa = nullptr;
    releaseParserData(record);
    switch (result) {
        case 0:
        case kCpldConnection:
        case kCpldNoData:
        case kCpldWrongId:
        case kCpldCommandFailed:
        case kCpldEraseFailed:
        case kCpldProgramFailed:
        case kCpldVerifyFailed:
        case kCpldDataFileOpen:
            return 0;
        default:
            __builtin_trap();
    }
}
