// Extracting update packages: packages written by minizip's ZIP writer, some with damaged
// headers; the package layer on a scripted session.
#include <limits.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "HighUpdateInterface/custom_heap_file.h"
#include "HighUpdateInterface/high_update_interface.h"
#include "cvtest/device_root.h"
#include "package_builder.h"
#include "scripted_session.h"

// This program links with --wrap=HUI_Malloc: every request of the package layer passes here.
// Requests above 256 MiB are refused, as on a unit short of memory.
namespace {
unsigned gLargestRequest = 0;
} // namespace

extern "C" void* __real_HUI_Malloc(unsigned size);
extern "C" void* __wrap_HUI_Malloc(unsigned size) {
    gLargestRequest = std::max(gLargestRequest, size);
    return size > (256u << 20) ? nullptr : __real_HUI_Malloc(size);
}

namespace fz::test {
namespace {

class Archive : public ::testing::Test {
  protected:
    int load(Bytes package) {
        mPackage = std::move(package);
        gLargestRequest = 0;
        return mLayer.LoadPackageBuffer(mPackage.data(), static_cast<int>(mPackage.size()));
    }
    std::vector<std::pair<std::string, Bytes>> extracted() const {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto& f : mLayer.files())
            files.emplace_back(f->name, Bytes(f->data.get(), f->data.get() + f->size));
        return files;
    }

    ScriptedSession mSession;
    CHightUpdateInterface mLayer{ScriptedSession::provide};
    Bytes mPackage;
};

TEST_F(Archive, EntriesAreExtractedByteExactInOrder) {
    const Bytes stored = pattern(1000, 1);
    const Bytes deflated = pattern(5000, 2);
    const Bytes empty;
    EXPECT_EQ(load(buildPackage({{"fw/stored.bin", stored, 0},
                                 {"fw/deflated.bin", deflated, Z_DEFLATED},
                                 {"empty", empty, 0}})),
              -7); // no rules
    const std::vector<std::pair<std::string, Bytes>> expected = {
            {"fw/stored.bin", stored}, {"fw/deflated.bin", deflated}, {"empty", empty}};
    EXPECT_EQ(extracted(), expected);
    EXPECT_EQ(mLayer.GetUpdateSize(), 6000);
}

TEST_F(Archive, NamesDifferingInCaseOrEqualKeepTheirOwnBytes) {
    const Bytes upper = pattern(10, 1);
    const Bytes lower = pattern(20, 2);
    const Bytes again = pattern(30, 3);
    load(buildPackage({{"FW/APP.BIN", upper}, {"fw/app.bin", lower}, {"fw/app.bin", again}}));
    const std::vector<std::pair<std::string, Bytes>> expected = {
            {"FW/APP.BIN", upper}, {"fw/app.bin", lower}, {"fw/app.bin", again}};
    EXPECT_EQ(extracted(), expected);
}

TEST_F(Archive, NamesAreKeptWholeAndNeverUsedAsPaths) {
    const std::string longName(300, 'n');
    cvtest::DeviceRoot root;
    root.makeDir("/a/b");
    ASSERT_EQ(chdir(root.path("/a/b").c_str()), 0);
    load(buildPackage({{longName, pattern(5, 1)}, {"../../evil.bin", pattern(5, 2)}}));
    ASSERT_EQ(mLayer.files().size(), 2u);
    EXPECT_EQ(mLayer.files()[0]->name, longName);
    EXPECT_EQ(mLayer.files()[1]->name, "../../evil.bin");
    EXPECT_FALSE(root.exists("/evil.bin"));
    EXPECT_FALSE(root.exists("/a/b/evil.bin"));
}

// A damaged entry is skipped; the entries around it are kept.
struct Damage {
    const char* name;
    int method;
    size_t field;
    uint32_t value; // patched into the middle entry's headers; a width of 0 leaves them
    int width;
};

class DamagedEntry : public Archive, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedEntry, IsSkipped) {
    const Damage& d = GetParam();
    const Bytes middle = pattern(200, 5);
    Bytes package = buildPackage(
            {{"first", pattern(10, 1)}, {"middle", middle, d.method}, {"last", pattern(10, 2)}});
    if (d.width > 0) patchEntry(package, 1, d.field, d.value, d.width);
    load(package);
    ASSERT_EQ(mLayer.files().size(), 2u);
    EXPECT_EQ(mLayer.files()[0]->name, "first");
    EXPECT_EQ(mLayer.files()[1]->name, "last");
}

INSTANTIATE_TEST_SUITE_P(
        , DamagedEntry,
        ::testing::Values(
                Damage{"BadCheckValue", Z_DEFLATED, kCrc, 0x12345678, 4},
                Damage{"StoredBadCheckValue", 0, kCrc, 0x12345678, 4},
                Damage{"Encrypted", 0, kFlags, 1, 2}, Damage{"Bzip2", 0, kMethod, 12, 2},
                Damage{"Lzma", 0, kMethod, 14, 2},
                Damage{"DeflatedShorterThanDeclared", Z_DEFLATED, kUncompressedSize, 300, 4},
                Damage{"DeflatedLongerThanDeclared", Z_DEFLATED, kUncompressedSize, 100, 4},
                // 200 stored bytes declared as 300 uncompressed.
                Damage{"StoredShorterThanDeclared", 0, kUncompressedSize, 300, 4},
                Damage{"DeclaredAboveInt32Max", 0, kUncompressedSize, 0x80000000u, 4}),
        [](const auto& info) { return std::string(info.param.name); });

// Entries declaring more than their stored bytes can give are found before anything of that
// size is requested: stored bytes give their count, deflated ones 1032 times it.
TEST_F(Archive, DeclaredSizeBeyondTheStoredBytesIsNeverAllocated) {
    const struct {
        const char* name;
        int method;
        uint32_t declared;
        bool requested;
    } kCases[] = {
            {"StoredAsMany", 0, 1000, true},
            {"StoredOneMore", 0, 1001, false},
            {"DeflatedAtTheRatio", Z_DEFLATED, 1000 * 1032, true},
            {"DeflatedOneMore", Z_DEFLATED, 1000 * 1032 + 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        load(buildPackage({{"first", pattern(10, 1)},
                           {"declared", Bytes(1000, 0x55), c.method, true, c.declared},
                           {"last", pattern(10, 2)}}));
        if (c.requested) {
            EXPECT_EQ(gLargestRequest, c.declared);
        } else {
            EXPECT_LT(gLargestRequest, 1000u);
        }
        ASSERT_EQ(mLayer.files().size(), 2u) << "a check value of 0 is wrong for these bytes";
        EXPECT_EQ(mLayer.files()[1]->name, "last");
    }
}

// The entries kept, "Metadata.xml" among them, hold at most INT32_MAX bytes together. The large
// entry is raw filler declaring a size that its bytes could give deflated.
TEST_F(Archive, EntriesTogetherAboveInt32MaxRefuseThePackage) {
    const auto large = [](const char* name, uint32_t declared) {
        return Entry{name, Bytes((declared + 1031) / 1032, 0), Z_DEFLATED, true, declared};
    };
    const struct {
        const char* name;
        std::vector<Entry> entries;
        bool refused;
    } kCases[] = {
            {"RulesCountWithTheRest",
             {{"Metadata.xml", pattern(16, 1), 0}, large("big.bin", INT32_MAX - 15)},
             true},
            {"RulesPassingTheCap",
             {{"app.bin", pattern(16, 1), 0}, large("Metadata.xml", INT32_MAX - 15)},
             true},
            {"ExactlyTheCap",
             {{"Metadata.xml", pattern(16, 1), 0}, large("big.bin", INT32_MAX - 16)},
             false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int result = load(buildPackage(c.entries));
        if (c.refused) {
            EXPECT_EQ(result, -5);
            EXPECT_TRUE(mLayer.files().empty()) << "nothing of it is kept";
            EXPECT_LT(gLargestRequest, 1u << 30);
            EXPECT_TRUE(mSession.calls.empty());
        } else {
            // Within the cap the entry is asked for (and refused here: no memory, skipped).
            EXPECT_EQ(gLargestRequest, static_cast<unsigned>(INT32_MAX - 16));
            EXPECT_EQ(result, -7);
            EXPECT_EQ(mLayer.files().size(), 1u);
        }
    }
}

TEST_F(Archive, NameWithZeroByteIsSkipped) {
    Bytes package = buildPackage({{"a.bin", pattern(10, 1)}, {"b.bin", pattern(10, 2)}});
    // "a\0bin" in both headers: the name follows the 30-byte local and 46-byte central header.
    package[findHeader(package, 3, 0) + 31] = 0;
    package[findHeader(package, 1, 0) + 47] = 0;
    load(package);
    ASSERT_EQ(mLayer.files().size(), 1u);
    EXPECT_EQ(mLayer.files()[0]->name, "b.bin");
}

TEST_F(Archive, PackFilesNamingDamagedEntryFailsBeforeTheEngine) {
    const std::string metadata =
            "<Metadata><SupportedVersion>1.0.0.0</SupportedVersion><MetadataFiles><PackFiles>"
            "<Name>app.bin</Name><Version>1</Version><FileType>Application</FileType>"
            "</PackFiles></MetadataFiles></Metadata>";
    Bytes package =
            buildPackage({{"app.bin", pattern(100, 1)}, {"Metadata.xml", bytesOf(metadata)}});
    patchEntry(package, 0, kCrc, 0, 4);
    EXPECT_EQ(load(package), -4);
    EXPECT_TRUE(mSession.calls.empty());
}

TEST_F(Archive, GarbageFailsWithoutTheEngine) {
    const Bytes good = buildPackage({{"a", pattern(100, 1)}});
    for (const Bytes& package : {Bytes{}, bytesOf("garbage, not a package"),
                                 Bytes(good.begin(), good.begin() + good.size() / 2)}) {
        EXPECT_EQ(load(package), -5) << package.size();
        EXPECT_TRUE(mLayer.files().empty());
    }
    EXPECT_EQ(mLayer.LoadPackageBuffer(nullptr, 0), -5);
    EXPECT_TRUE(mSession.calls.empty());
    // The archive side is cleared after every load.
    EXPECT_EQ(Get_Heap_File_Size(), 0);
}

} // namespace
} // namespace fz::test
