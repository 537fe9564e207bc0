// Opens the imager engine access as the camera stub does and says whether it got a table.
#include <stdio.h>

#include "CKDXMobileStub.h"

int main() {
    // Kept open until the process ends, as the stub keeps it.
    static auto* const sEngine =
            new std::optional<scantokdx::ImagerEngine>(scantokdx::ImagerEngine::open());
    printf(sEngine->has_value() ? "table found\n" : "no table\n");
    return 0;
}
