// Every symbology conversion with any text, any length (negative too) and any output size.
#include <stdint.h>

#include "formatter_input.h"
#include "symbology.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // There are nine entries: 0 to 7 each call one conversion, and 8 looks up every raw byte.
    const int entry = input.ConsumeIntegralInRange(0, 8);
    // 0 to 15 covers every combination of the four CodabarFlags bits.
    const int flags = input.ConsumeIntegralInRange(0, 15);
    formatterfuzz::Call c = formatterfuzz::takeCall(input);
    signed char* in = c.in.data();
    signed char* out = c.out.data();
    int result = 0;
    switch (entry) {
        case 0:
            result = Aux32(in, c.inLength, out, c.outLength);
            break;
        case 1:
            result = FullAsciiConv(in, c.inLength);
            break;
        case 2:
            // Its answer is 0 or 1, not a length, so it stays out of the bound check.
            CheckMod16(in, c.inLength);
            break;
        case 3:
            // Spacing mode answers the length negated.
            result = CodabarFormatter(in, c.inLength, out, c.outLength, flags);
            if (result < 0) result = -result;
            break;
        case 4:
            result = UpcE_to_UpcA(in, c.inLength, out, c.outLength);
            break;
        case 5:
            result = UpcA_to_UpcE(in, c.inLength, out, c.outLength);
            break;
        case 6:
            result = convertToISSN(in, c.inLength);
            break;
        case 7:
            result = convertToISBN(in, c.inLength);
            break;
        default:
            // Every byte is looked up, even when the length handed to the other entries is
            // negative.
            for (signed char ch : c.in)
                LookUpCodabar(ch);
            break;
    }
    // In-place conversions stay inside the text; the others inside their output.
    const bool inPlace = entry == 1 || entry == 6 || entry == 7;
    // A conversion that rewrites its text may answer at most the text's size, the others at most
    // the output's size; anything else traps.
    const size_t limit = inPlace ? c.in.size() : c.out.size();
    if (result < 0 || static_cast<size_t>(result) > limit) __builtin_trap();
    return 0;
}
