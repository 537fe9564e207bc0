/*
 * Hands the command line to runSwVersions and returns its exit code.
 */
#include "sw_versions.h"

int main(int argc, char** argv) {
    return tools::runSwVersions(argc, argv);
}
