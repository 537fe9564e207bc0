// The field writer and reader driven by any sequence of calls with any sizes, over buffers of
// exactly the capacity they are told.
#include <stdint.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "LoaderUpdater/serialize.h"

namespace {

// Writes into a buffer of 0 to 64 bytes over at most 16 steps, each one of six actions, and stops
// early once the input runs out.
void write(FuzzedDataProvider& input) {
    std::vector<uint8_t> buffer(input.ConsumeIntegralInRange<size_t>(0, 64));
    CSerialize writer;
    writer.SetOutputBuffer(buffer.data(), buffer.size());
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange(0, 5)) {
            case 0: {
                // Asks for 0 to 80 bytes, and ConsumeBytes gives fewer when the input runs short,
                // so one field can exceed the whole buffer, e.g. 80 bytes against a capacity of 0.
                const std::vector<uint8_t> bytes =
                        input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 80));
                // The length may claim more than the bytes handed over when none are.
                writer.SerializeNbyteData(bytes.empty() ? nullptr : bytes.data(), bytes.size());
                break;
            }
            case 1:
                writer.Serialize32bitData(input.ConsumeIntegral<unsigned long>());
                break;
            case 2:
                writer.Serialize16bitData(input.ConsumeIntegral<unsigned short>());
                break;
            case 3:
                writer.Serialize8bitData(input.ConsumeIntegral<unsigned char>());
                break;
            case 4:
                writer.ResetData();
                break;
            // A successful count above the buffer the writer was given traps, so whatever mix of
            // writes and resets came first, the count must stay within capacity.
            default: {
                unsigned long length = 0;
                if (writer.GetHowManySerializedData(&length) == 1 && length > buffer.size()) {
                    __builtin_trap();
                }
                break;
            }
        }
    }
}

// The reader gets 0 to 64 input bytes but an 80-byte output area, so N-byte reads can ask for more
// than the input holds.
void read(FuzzedDataProvider& input) {
    std::vector<uint8_t> buffer =
            input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 64));
    CDeserialize reader;
    reader.SetInputBuffer(buffer.data(), buffer.size());
    std::vector<uint8_t> out(80);
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        // The byte order is consumed on every step, even for steps that ignore it, so the input
        // layout does not depend on which action is drawn.
        const int order = input.ConsumeIntegralInRange(0, 2);
        switch (input.ConsumeIntegralInRange(0, 4)) {
            case 0:
                reader.Seek(input.ConsumeIntegral<unsigned long>());
                break;
            case 1:
                reader.DeserializeNbyteData(out.data(),
                                            input.ConsumeIntegralInRange<size_t>(0, 80));
                break;
            case 2: {
                unsigned long value = 0;
                reader.Deserialize32bitData(&value, order);
                break;
            }
            case 3: {
                unsigned short value = 0;
                reader.Deserialize16bitData(&value, order);
                break;
            }
            default: {
                unsigned char value = 0;
                reader.Deserialize8bitData(&value);
                break;
            }
        }
    }
}

} // namespace

// The first bool chooses either a writer run or a reader run, and a single run never mixes the
// two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        write(input);
    } else {
        read(input);
    }
    return 0;
}
