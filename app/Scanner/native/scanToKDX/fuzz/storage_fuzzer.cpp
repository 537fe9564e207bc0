// Any sequence of storage-area operations (offsets, lengths, reads after writes and back,
// erase, flush, growth, reopening) against a file, checked against a model of its bytes:
// every read answers exactly what the model holds.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "CKDXStorageFileSystem.h"
#include "cvtest/fuzz.h"

namespace {

// Offsets up to 4096 reach well past an initial file of at most 600 bytes. This exercises reads
// past the end as well as writes and AssureDimension calls that extend the file.
constexpr unsigned long kMaxOffset = 4096;
constexpr unsigned long kMaxLength = 700; // over the erase chunk
constexpr KDX_StorageOpenMode kReadWrite = 1;

// Traps instead of returning, so the fuzzer records any mismatch as a crash.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Bytes added past the old end by a write or by AssureDimension are modelled as 0xFF, the same
// value EraseAll leaves.
void grow(std::vector<uint8_t>& model, size_t size) {
    if (model.size() < size) model.resize(size, 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<uint8_t> model =
            input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 600));
    cvtest::fuzzRoot().write("/data/kdx_area", std::string(model.begin(), model.end()));
    const std::string path = cvtest::fuzzRoot().path("/data/kdx_area");
    CKDXStorageFileSystem area(3, path.c_str());
    check(area.Open(kReadWrite) == 1);

    for (int step = 0; step < 32 && input.remaining_bytes() > 0; ++step) {
        const unsigned long offset = input.ConsumeIntegralInRange<unsigned long>(0, kMaxOffset);
        const unsigned long length = input.ConsumeIntegralInRange<unsigned long>(0, kMaxLength);
        switch (input.ConsumeIntegralInRange(0, 5)) {
            case 0: {
                std::vector<uint8_t> buffer(length);
                const KDX_INT got = area.Read(offset, buffer.data(), length);
                // For example, a model size of 10, offset 8 and length 5 expect min(5, 2) = 2
                // bytes. Any offset of 10 or more expects 0.
                const size_t want = offset >= model.size()
                                            ? 0
                                            : std::min<size_t>(length, model.size() - offset);
                check(got == static_cast<KDX_INT>(want));
                check(want == 0 || memcmp(buffer.data(), model.data() + offset, want) == 0);
                break;
            }
            case 1: {
                std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(length);
                // When the input runs short, the rest of the write is padded with 0x5A, so Write
                // always receives the full length.
                bytes.resize(length, 0x5A);
                check(area.Write(offset, bytes.data(), length) == static_cast<KDX_INT>(length));
                grow(model, offset + length);
                std::copy(bytes.begin(), bytes.end(), model.begin() + offset);
                break;
            }
            case 2:
                check(area.EraseAll() == 1);
                // Erasing keeps the model's size and sets every existing byte to 0xFF.
                std::fill(model.begin(), model.end(), 0xFF);
                break;
            case 3:
                check(area.Flush() == 1);
                break;
            case 4:
                check(area.AssureDimension(offset) == 1);
                grow(model, offset);
                break;
            // Close and reopen leave the model unchanged, so later reads check that the data
            // persisted through the file.
            default:
                area.Close();
                check(area.Open(kReadWrite) == 1);
                break;
        }
    }
    return 0;
}
