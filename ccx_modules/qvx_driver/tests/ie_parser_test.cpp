// The information-element search over received frame bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CCX/QvxCcxMngr.h"
#include "cvtest/fake_mac80211.h"

namespace wlanccx {
namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kWmmOuiType[] = {0x00, 0x50, 0xF2, 0x02};

struct SearchCase {
    const char* name;
    Bytes elements;
    uint8_t id;
    bool withMatch;
    int foundAt; // -1: not found
};
// Printed as its name: gtest would print its bytes, padding and all.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class IeSearch : public ::testing::TestWithParam<SearchCase> {
  protected:
    cvtest::FakeMac80211 mac; // the debug log the parser writes to
};

// The elements are copied into a buffer of exactly their size, so that a read
// past the end meets AddressSanitizer's red zone.
TEST_P(IeSearch, FindsOnlyWholeMatchingElements) {
    const SearchCase& c = GetParam();
    size_t size = c.elements.size();
    auto* buffer = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(buffer, c.elements.data(), size);
    uint8_t* result = buffer; // must be cleared when nothing is found

    uint32_t found = mlmeParser_ParseIeBuffer(nullptr, buffer, static_cast<uint32_t>(size), c.id,
                                              &result, c.withMatch ? kWmmOuiType : nullptr,
                                              c.withMatch ? sizeof(kWmmOuiType) : 0);
    if (c.foundAt < 0) {
        EXPECT_FALSE(found);
        EXPECT_EQ(result, nullptr);
    } else {
        EXPECT_TRUE(found);
        EXPECT_EQ(result, buffer + c.foundAt);
    }
    free(buffer);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, IeSearch,
        ::testing::Values(
                // SSID, WMM information (subtype 0), WMM parameter/TSPEC (type 2)
                SearchCase{"VendorElementByOuiAndType",
                           {0x00, 0x02, 'a', 'p', 0xDD, 0x05, 0x00, 0x50, 0xF2, 0x01, 0x00, 0xDD,
                            0x06, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x01},
                           0xDD,
                           true,
                           11},
                SearchCase{"FirstWithIdWithoutMatchBytes",
                           {0x00, 0x02, 'a', 'p', 0xDD, 0x05, 0x00, 0x50, 0xF2, 0x01, 0x00},
                           0xDD,
                           false,
                           4},
                SearchCase{"ElementEndingAtTheBufferEnd",
                           {0x01, 0x00, 0xDD, 0x04, 0x00, 0x50, 0xF2, 0x02},
                           0xDD,
                           true,
                           2},
                SearchCase{"OtherOuiTypeDoesNotMatch",
                           {0xDD, 0x05, 0x00, 0x50, 0xF2, 0x04, 0x00},
                           0xDD,
                           true,
                           -1},
                SearchCase{"CutOffElementIsNotExamined",
                           {0x00, 0x00, 0xDD, 0x08, 0x00, 0x50, 0xF2, 0x02},
                           0xDD,
                           true,
                           -1},
                // the bytes behind the element would match
                SearchCase{"ElementShorterThanTheMatch",
                           {0xDD, 0x02, 0x00, 0x50, 0xF2, 0x02},
                           0xDD,
                           true,
                           -1},
                SearchCase{"LoneTrailingIdByte", {0x00, 0x01, 'a', 0xDD}, 0xDD, false, -1},
                SearchCase{"Empty", {}, 0xDD, false, -1}),
        [](const auto& info) { return std::string(info.param.name); });

TEST(IeSearchArguments, NullBufferFindsNothing) {
    uint8_t marker = 0;
    uint8_t* result = &marker;
    EXPECT_FALSE(mlmeParser_ParseIeBuffer(nullptr, nullptr, 10, 0xDD, &result, nullptr, 0));
    EXPECT_EQ(result, nullptr);
}

} // namespace
} // namespace wlanccx
