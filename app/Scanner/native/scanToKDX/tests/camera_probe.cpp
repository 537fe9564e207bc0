// Opens the imager engine access as the camera stub does and says whether it got a table.
#include <stdio.h>

#include "CKDXMobileStub.h"

int main() {
    printf(scantokdx::ImagerEngine::open() ? "table found\n" : "no table\n");
    return 0;
}
