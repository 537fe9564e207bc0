package com.corvane.formatter.load;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.corvane.testing.NativeLog;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The library loaded where the formatter class does not exist. */
class MissingFormatterClassTest {
    @Test
    void libraryLoadsWithoutItsClass() {
        assertThrows(ClassNotFoundException.class,
                () -> Class.forName("com.corvane.formatter.StandardFormatter"));
        NativeLog.start();
        // A pending exception or a refused JNI version would make this throw.
        System.loadLibrary("symbolformat");
        assertEquals(List.of(), NativeLog.lines());
    }
}
