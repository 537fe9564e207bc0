// Bootloader answer frames: CheckAnswer over any bytes, then every field decoder of the
// answer it accepted, with output buffers of any capacity.
#include <stdint.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "LoaderUpdater/loader_updater_cli.h"

// The first input bytes pick an output capacity from 0 to 80, and the rest of the input is the
// frame handed to CheckAnswer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const unsigned long capacity = input.ConsumeIntegralInRange<unsigned long>(0, 80);
    std::vector<unsigned char> frame = input.ConsumeRemainingBytes<unsigned char>();
    ILoaderUpdater_CLI* codec = ILoaderUpdater_CLI::GetInstance(0);
    codec->Open();
    unsigned long answerLength = 0;
    // The field decoders run only for a frame that CheckAnswer accepted with 1, and the accepted
    // answer length must lie within the frame, otherwise the run traps.
    if (codec->CheckAnswer(frame.data(), frame.size(), &answerLength) != 1) return 0;
    if (answerLength > frame.size()) __builtin_trap();

    std::vector<unsigned char> out(capacity);
    unsigned short status = 0;
    unsigned long value = 0;
    unsigned long id = 0;
    unsigned long length = 0;
    codec->CheckAnswer_HEARTBEAT();
    codec->CheckAnswer_BeginTransfer(&status);
    codec->CheckAnswer_EndTransfer(&status);
    codec->CheckAnswer_VerifyPresence(&status);
    codec->CheckAnswer_Execute(&status);
    codec->CheckAnswer_SetParam(&status);
    codec->CheckAnswer_TransferWrite(&status, &value);
    // TransferRead and GetParam get buffers of exactly `capacity` bytes, so a success that reports
    // a longer length traps, including for a capacity of 0.
    if (codec->CheckAnswer_TransferRead(&status, out.data(), &length, capacity) == 1 &&
        length > capacity) {
        __builtin_trap();
    }
    if (codec->CheckAnswer_GetParam(&status, &id, &length, out.data(), capacity) == 1 &&
        length > capacity) {
        __builtin_trap();
    }
    return 0;
}
