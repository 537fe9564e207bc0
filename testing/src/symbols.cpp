/*
 * Lists the dynamic symbols a binary defines, by running nm, as a map from each symbol name to
 * nm's one-letter type. Also builds paths under the staging directory.
 */
#include "cvtest/symbols.h"

#include "cvtest/child.h"

#include <sstream>
#include <stdexcept>

namespace cvtest {

std::map<std::string, char> exportedSymbols(const std::string& binary) {
    const ChildResult nm = runHostProgram({"/usr/bin/nm", "-D", "--defined-only", binary});
    if (nm.exitCode != 0) throw std::runtime_error("nm failed on " + binary + ": " + nm.err);
    std::map<std::string, char> symbols;
    std::istringstream in(nm.out);
    std::string address, type, name;
    // Reads nm's output three words at a time as address, type and name. A later line with the
    // same name overwrites the earlier type.
    while (in >> address >> type >> name) {
        // Version nodes and the sanitizer build's ODR indicators are not the binary's own.
        if (type != "A" && name.rfind("__odr_asan", 0) != 0) symbols[name] = type[0];
    }
    return symbols;
}

std::string stagedPath(const std::string& relative) {
    return std::string(CV_STAGE_DIR) + "/" + relative;
}

} // namespace cvtest
