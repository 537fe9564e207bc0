// getscanengine: versions, reader types and the property queries of the table.
#include <string.h>

#include <gtest/gtest.h>

#include "engine_test_support.h"

namespace imagertest {
namespace {

using Table = EngineTest;

TEST_F(Table, UnsupportedVersionsGiveNoTable) {
    setReaderType(6);
    // Each refused version returns nullptr and logs once, so the three calls give a count of 3.
    for (int version : {0, 5, -1}) {
        EXPECT_EQ(nullptr, getscanengine(version)) << version;
    }
    EXPECT_EQ(3, log.count("Version number not supported"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_FATAL, kHal, "Version number not supported"));
    EXPECT_TRUE(
            log.contains(ANDROID_LOG_INFO, kHal, " ## scan_engine_device* getscanengine(int) ## "));

    // None of the refused calls left a table behind: the next one builds its own.
    scan_engine_device* t = getscanengine(3);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(3, t->version);
}

TEST_F(Table, LaterCallsShareTheTableOfTheFirst) {
    setReaderType(6);
    scan_engine_device* first = getscanengine(4);
    ASSERT_NE(nullptr, first);
    // The second call gets the first table back, and the version passed the first time (4) is
    // kept.
    EXPECT_EQ(first, getscanengine(2));
    EXPECT_EQ(4, first->version);
    EXPECT_NE(nullptr, first->getHwControl);
}

TEST_F(Table, VersionOneIsKeptByATableItCreates) {
    // Reader type 9 with version 1 gets a table that reports version 1.
    setReaderType(9);
    scan_engine_device* t = getscanengine(1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1, t->version);
}

TEST_F(Table, ReaderTypeWithoutCameraEngineGivesNoTableEveryTime) {
    setReaderType(4);
    // Type 4 is refused on every call, and each refusal is logged, giving 2.
    EXPECT_EQ(nullptr, getscanengine(4));
    EXPECT_EQ(nullptr, getscanengine(4));
    EXPECT_EQ(2, log.count("Cannot detect BSP installed scanner"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_FATAL, kHal, "Cannot detect BSP installed scanner"));

    // A table built afresh once the unit has an engine.
    setReaderType(6);
    // With an engine type set, the next call builds a new table.
    scan_engine_device* t = getscanengine(3);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(3, t->version);
}

TEST_F(Table, RefusalKeepsATableHandedOutEarlier) {
    setReaderType(6);
    scan_engine_device* t = getscanengine(4);
    ASSERT_NE(nullptr, t);
    setReaderType(5);
    // The refusal returns nullptr but does not take back the table handed out earlier.
    EXPECT_EQ(nullptr, getscanengine(4));
    EXPECT_EQ(4, t->version); // still the holder's
    setReaderType(6);
    // Back on a camera reader type, the call returns the same table as before.
    EXPECT_EQ(t, getscanengine(2));
}

// Reader types with a table but no camera size check: init fails at the camera open.
class NonCameraReader : public EngineTest, public testing::WithParamInterface<int> {};

TEST_P(NonCameraReader, GetsATableWhoseInitFailsAtTheCameraOpen) {
    // Reader types 8, 15 and 240 get a table, but the camera context does not recognise them, so
    // init answers 0.
    scan_engine_device* t = unit(GetParam(), "640x480,752x480");
    ASSERT_NE(nullptr, t);
    SE_init_Parameters params{"p", 752, 480};
    EXPECT_EQ(0, t->init(&params));
    EXPECT_TRUE(log.contains(ANDROID_LOG_ERROR, kHal, "Error encountered during camera open \n"));
    EXPECT_TRUE(log.contains(ANDROID_LOG_FATAL, kCam,
                             "BSP_API Reader type NOT SET or NOT RECOGNIZED!"));
}

INSTANTIATE_TEST_SUITE_P(Types, NonCameraReader, testing::Values(8, 15, 240));

struct PropertyCase {
    // Reader type written to the factory-data node before the table is fetched.
    int readerType;
    // Property id passed to getProperty.
    int id;
    const char* value; // nullptr: the query answers 0
};

class Property : public EngineTest, public testing::WithParamInterface<PropertyCase> {};

TEST_P(Property, AnswersTheEngineModelAndSerialPort) {
    const PropertyCase& c = GetParam();
    setReaderType(c.readerType);
    scan_engine_device* t = getscanengine(4);
    ASSERT_NE(nullptr, t);
    // reserved and length start at sentinel values, so the checks can tell which fields
    // getProperty changed.
    SE_Property p{c.id, 0x5A5A5A5A, -7, nullptr};
    if (c.value == nullptr) {
        // An unanswered query returns 0 and leaves length and value untouched.
        EXPECT_EQ(0, t->getProperty(&p));
        EXPECT_EQ(-7, p.length);
        EXPECT_EQ(nullptr, p.value);
    } else {
        ASSERT_EQ(1, t->getProperty(&p));
        ASSERT_NE(nullptr, p.value);
        EXPECT_STREQ(c.value, p.value);
        // The length counts the terminating NUL: "ZIRRA" gives 6, and "/dev/ttyO3" gives 11.
        EXPECT_EQ(static_cast<int32_t>(strlen(c.value) + 1), p.length);
    }
    // getProperty never changes reserved, whether or not the query is answered.
    EXPECT_EQ(0x5A5A5A5A, p.reserved);
}

// Ids 1 and 2 are answered by reader type (id 2 only for type 8 here); id 3 for type 8, id 2 for
// type 7 and id 0 are not answered.
INSTANTIATE_TEST_SUITE_P(
        Cases, Property,
        testing::Values(PropertyCase{240, 1, "ZIRRA"}, PropertyCase{15, 1, "ZIRRA"},
                        PropertyCase{6, 1, "KR7341"}, PropertyCase{9, 1, "KR7341"},
                        PropertyCase{7, 1, "KR7452"}, PropertyCase{10, 1, "KR7452"},
                        PropertyCase{18, 1, "KR7452"}, PropertyCase{8, 1, "KR6341"},
                        PropertyCase{8, 2, "/dev/ttyO3"}, PropertyCase{7, 2, nullptr},
                        PropertyCase{8, 3, nullptr}, PropertyCase{6, 0, nullptr}));

TEST_F(Table, SetOperationsAndControlsChangeNothing) {
    setReaderType(6);
    scan_engine_device* t = getscanengine(4);
    ASSERT_NE(nullptr, t);
    SE_Property p{1, 0, 0, nullptr};
    // The setters answer 1.
    EXPECT_EQ(1, t->setProperty(&p));
    EXPECT_EQ(1, t->setHwControl(3, 4));
    int value = 1234;
    // getHwControl answers 1 without writing to the value, which stays 1234.
    EXPECT_EQ(1, t->getHwControl(3, &value));
    EXPECT_EQ(1234, value);
}

} // namespace
} // namespace imagertest
