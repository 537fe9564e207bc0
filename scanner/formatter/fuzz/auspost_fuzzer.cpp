// Australia Post: the display formatter over any normalized text (commas anywhere, any
// lengths and output sizes), the raw-bars normalizer and the customer-information decoders.
#include <stdint.h>
#include <string.h>

#include <string>

#include "auspost.h"
#include "formatter_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int entry = input.ConsumeIntegralInRange(0, 2);
    const char countChar = input.ConsumeIntegral<char>();
    formatterfuzz::Call c = formatterfuzz::takeCall(input);
    int result = 0;
    if (entry == 0) {
        result = AusPostalFormatter(c.in.data(), c.inLength, c.out.data(), c.outLength);
    } else if (entry == 1) {
        // The bars are a C string; the output any size.
        const std::string bars(c.in.begin(), c.in.end());
        result = AusPostalRawData2NormalizedFormat(
                bars.c_str(), countChar, reinterpret_cast<char*>(c.out.data()), c.outLength);
    } else {
        const std::string bars(c.in.begin(), c.in.end());
        std::string out(strlen(bars.c_str()) + 1, '\0');
        DecodeCustomerInfo(out.data(), bars.c_str());
    }
    if (result < 0 || static_cast<size_t>(result) > c.out.size()) __builtin_trap();
    return 0;
}
