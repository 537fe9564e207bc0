// Test double of the JEDEC parser entries: records the calls and answers what the test set.
#include "cpld/jedec_parser.h"
#include "qz2_test_support.h"
#include "update_sessions.h"

namespace qz2test {

CpldProgrammer& cpldProgrammer() {
    static CpldProgrammer sProgrammer;
    return sProgrammer;
}

} // namespace qz2test

void parserJedecFileSetup(const char* dir) {
    qz2test::cpldProgrammer().binsPath = dir;
}

bool parserJedecFileProgram(JNIEnv*, jobject, const char* path, bool) {
    qz2test::CpldProgrammer& p = qz2test::cpldProgrammer();
    ++p.calls;
    p.path = path;
    p.sawAccess = global_wa != nullptr;
    return p.answer;
}
