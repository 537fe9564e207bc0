// The staged device tree: every file finds the tree's libraries relative to itself, so a copy
// of the tree loads its own files and never those of the build it was copied from.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/child.h"
#include "cvtest/device_root.h"
#include "cvtest/symbols.h"

namespace fs = std::filesystem;

namespace {

const fs::path kStage = fs::canonical(cvtest::stagedPath("system")).parent_path();

// ELF programs and shared libraries (not kernel modules, which are relocatable objects).
bool isLinkedElf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[18] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof(head))) return false;
    if (head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F') return false;
    const int type = head[5] == 1 ? head[16] | head[17] << 8 : head[16] << 8 | head[17];
    return type == 2 || type == 3; // ET_EXEC, ET_DYN
}

// The entries of the file's run path (DT_RUNPATH or DT_RPATH), as readelf shows them.
std::vector<std::string> runPath(const fs::path& file) {
    const cvtest::ChildResult r = cvtest::runHostProgram({"/usr/bin/readelf", "-d", file});
    EXPECT_EQ(0, r.exitCode) << r.err;
    std::vector<std::string> entries;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        for (const char* tag : {"Library runpath: [", "Library rpath: ["}) {
            const size_t at = line.find(tag);
            if (at == std::string::npos) continue;
            std::istringstream list(
                    line.substr(at + strlen(tag), line.rfind(']') - at - strlen(tag)));
            for (std::string entry; std::getline(list, entry, ':');)
                entries.push_back(entry);
        }
    }
    return entries;
}

bool isUnder(const fs::path& file, const fs::path& dir) {
    const std::string f = fs::weakly_canonical(file).string(), d = dir.string() + "/";
    return f.rfind(d, 0) == 0;
}

TEST(StagedTree, RunPathsNameTheTreeRelativeToEachFile) {
    int checked = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kStage / "system")) {
        if (!e.is_regular_file() || !isLinkedElf(e.path())) continue;
        SCOPED_TRACE(e.path().string());
        ++checked;
        const std::vector<std::string> entries = runPath(e.path());
        ASSERT_EQ(2u, entries.size());
        // First the tree's system/lib, seen from the file's own folder.
        const std::string& origin = entries[0];
        ASSERT_EQ(0u, origin.rfind("$ORIGIN", 0));
        const fs::path resolved = e.path().parent_path().string() + origin.substr(7);
        EXPECT_EQ(kStage / "system/lib", fs::canonical(resolved));
        // Then the host's Android libraries.
        EXPECT_EQ(CV_ANDROID_LIBDIR, entries[1]);
    }
    EXPECT_GT(checked, 10) << "the tree is staged";
}

// A copy of the staged tree in a device root of its own.
class CopiedTree : public testing::Test {
  protected:
    void SetUp() override {
        fs::copy(kStage / "system", copy.path("/system"),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        copy.setProperty("ro.product.board", "vega");
    }

    // Runs the probe against the copy; the objects it had loaded, or nothing when it failed.
    std::vector<fs::path> load(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {LOAD_PROBE};
        argv.insert(argv.end(), args.begin(), args.end());
        const cvtest::ChildResult r = cvtest::runChild(argv, {{"CV_DEVICE_ROOT", copy.dir()}});
        EXPECT_EQ(0, r.exitCode) << r.err;
        std::vector<fs::path> loaded;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            loaded.push_back(line);
        return loaded;
    }

    // Checks that `names` were loaded from the copy and nothing from the original tree.
    void expectFromTheCopyOnly(const std::vector<fs::path>& loaded,
                               const std::vector<std::string>& names) {
        const fs::path copied = fs::canonical(copy.path("/system"));
        for (const fs::path& file : loaded)
            EXPECT_FALSE(isUnder(file, kStage)) << file << " comes from the original tree";
        for (const std::string& name : names) {
            const bool fromCopy = std::any_of(loaded.begin(), loaded.end(), [&](const fs::path& f) {
                return f.filename() == name && isUnder(f, copied);
            });
            EXPECT_TRUE(fromCopy) << name << " was not loaded from the copy";
        }
    }

    cvtest::DeviceRoot copy = cvtest::DeviceRoot().subRoot("copy");
};

TEST_F(CopiedTree, LoadsAModuleAndTheLibrariesItNeeds) {
    const std::vector<fs::path> loaded =
            load({"module", copy.path("/system/lib/libcvplatform.so"), "lights"});
    expectFromTheCopyOnly(loaded, {"lights.vega.so", "libdevicetamarind.so", "libcvplatform.so"});
}

TEST_F(CopiedTree, LoadsALibraryAndTheLibrariesItNeeds) {
    const std::vector<fs::path> loaded =
            load({"library", copy.path("/system/lib/libimagerport2.so")});
    expectFromTheCopyOnly(loaded,
                          {"libimagerport2.so", "libdevicetamarind.so", "libcvplatform.so"});
}

} // namespace
