/*
 * Makes staged hardware modules visible under a device root by symlinks, and reads the symbols a
 * staged module exports.
 */
#include "cvtest/hw_modules.h"

#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "cvtest/symbols.h"

namespace fs = std::filesystem;

namespace cvtest {

namespace {

void link(const fs::path& target, const fs::path& at) {
    // Each link replaces whatever was at its path, but a missing target throws instead of leaving
    // a dangling link.
    if (!fs::exists(target)) throw std::runtime_error("nothing to link at " + target.string());
    fs::create_directories(at.parent_path());
    fs::remove(at);
    fs::create_symlink(target, at);
}

} // namespace

void linkStagedModules(const DeviceRoot& root) {
    link(stagedPath("system/lib/hw"), root.path("/system/lib/hw"));
}

void installModule(const DeviceRoot& root, std::string_view devicePath,
                   const std::string& library) {
    // Made absolute because a relative target would be resolved from the link's own directory, not
    // from the current one.
    link(fs::absolute(library), root.path(devicePath));
}

std::map<std::string, char> moduleExports(const std::string& fileName) {
    return exportedSymbols(stagedPath("system/lib/hw/" + fileName));
}

} // namespace cvtest
