// Splits a fuzz input into a conversion's arguments: a text of exactly its length (or a
// negative length), and an output buffer of exactly its size (or a negative size).
#pragma once

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

namespace formatterfuzz {

struct Call {
    std::vector<signed char> in;
    int inLength;
    std::vector<signed char> out;
    int outLength;
};

inline Call takeCall(FuzzedDataProvider& input) {
    Call call;
    const bool negativeIn = input.ConsumeIntegralInRange(0, 15) == 0;
    const int outSize = input.ConsumeIntegralInRange(-2, 120);
    call.out.resize(outSize > 0 ? outSize : 0);
    call.outLength = outSize;
    call.in = input.ConsumeRemainingBytes<signed char>();
    call.inLength = negativeIn ? -1 - static_cast<int>(call.in.size()) : call.in.size();
    return call;
}

} // namespace formatterfuzz
