// "Metadata.xml" as the package layer reads it, checks it against the engine and applies it:
// the input is the rule file of a package that also holds an updater, an application and a
// configuration entry, on a scripted session. Input: recovery mode, then the XML text.
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "HighUpdateInterface/high_update_interface.h"
#include "package_builder.h"
#include "scripted_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fz::test;
    FuzzedDataProvider input(data, size);
    ScriptedSession session;
    session.recovery = input.ConsumeBool() ? 1 : 0;
    session.params[SwAppVersion] = "1.2.3";
    session.params[ModelName] = "FX-20";
    session.params[FamilyName] = std::string(19, '9');
    const std::string xml = input.ConsumeRemainingBytesAsString();
    Bytes package = buildPackage({{"upd.bin", pattern(300, 1), 0},
                                  {"app.bin", pattern(64, 2)},
                                  {"cfg.bin", pattern(20, 3)},
                                  {"Metadata.xml", Bytes(xml.begin(), xml.end())}});
    CHightUpdateInterface layer(ScriptedSession::provide);
    const int result = layer.LoadPackageBuffer(package.data(), static_cast<int>(package.size()));
    if (result < -7 || result > 1 || result == 0) __builtin_trap();
    if (result == -4 && !session.calls.empty()) __builtin_trap(); // before the engine
    // Only package entries go to the engine, and only after the engine was hooked.
    if (!session.transfers.empty() && session.count("TryBootloaderFlooding") == 0) __builtin_trap();
    for (const auto& transfer : session.transfers) {
        if (transfer.data.size() != 300 && transfer.data.size() != 64 &&
            transfer.data.size() != 20) {
            __builtin_trap();
        }
    }
    return 0;
}
