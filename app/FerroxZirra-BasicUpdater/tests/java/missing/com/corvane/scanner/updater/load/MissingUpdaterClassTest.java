package com.corvane.scanner.updater.load;

import static org.junit.jupiter.api.Assertions.assertDoesNotThrow;

import org.junit.jupiter.api.Test;

/** Without the updater class the library still loads: registration fails quietly. */
class MissingUpdaterClassTest {
    @Test
    void libraryLoadsWithoutItsClass() {
        assertDoesNotThrow(() -> System.loadLibrary("FZScanUpdater"));
    }
}
