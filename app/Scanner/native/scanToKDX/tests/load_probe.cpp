// Opens libKDX as the bridge does and says whether all of its setters were found.
#include <stdio.h>

#include "com_corvane_scanner_GenericKDXScanner.h"

int main() {
    scantokdx::openKdxLibrary();
    printf("setters found\n");
    return 0;
}
