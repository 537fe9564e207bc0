// Hardware modules in a test's device tree. hw_get_module() looks for modules under the device
// root, so a test puts them there first:
// - linkStagedModules() makes <root>/system/lib/hw a symbolic link to the staged module folder
//   ${CV_STAGE_DIR}/system/lib/hw. The modules are loaded from there as built, and the libraries
//   they need are found next to them through their $ORIGIN-relative run paths (the kernel
//   resolves "hw/.." through the link to the staged system/lib). Nothing is copied; a test never
//   writes through the link.
// - installModule() links one library (for instance a module built only for a test) into the
//   tree under the file name the loader looks for.
// Staged modules are named <id>.vega.so: the test also names the board, e.g.
// root.setProperty("ro.product.board", "vega").
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cvtest/device_root.h"

namespace cvtest {

void linkStagedModules(const DeviceRoot& root);

// `devicePath` is the module file as the loader sees it, e.g. "/vendor/lib/hw/power.default.so".
void installModule(const DeviceRoot& root, std::string_view devicePath, const std::string& library);

// The symbols a staged module exports (see exportedSymbols), e.g. moduleExports("nfc.vega.so").
std::map<std::string, char> moduleExports(const std::string& fileName);

} // namespace cvtest
