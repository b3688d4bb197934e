package com.quoin.orv.test;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Native helpers of the tests: the process environment that the library
 * reads, the native standard output, counts of open descriptors and
 * child processes, and the C heap in use.
 */
public final class TestEnv {
    static {
        System.load(System.getProperty("orvadm.testenv"));
    }

    private TestEnv() {}

    public static native int setenv(String name, String value);
    public static native int unsetenv(String name);
    public static native String getenv(String name);
    public static native int openDescriptors();
    public static native int childProcesses();
    /** Bytes of the C heap (malloc) in use, in every arena. */
    public static native long nativeHeapInUse();
    /** Clears (on) or sets close-on-exec of fd; answers 1 or 0 for before, -1 when fd is not open. */
    public static native int setInheritable(int fd, boolean on);
    /** An inheritable copy of fd at exactly the free descriptor at; answers at or -1. */
    public static native int inheritableCopy(int fd, int at);
    public static native int closeDescriptor(int fd);
    /** The descriptors that process pid (0: this one) holds, a line "N TARGET" each. */
    public static native String descriptorsOf(long pid);
    private static native int redirectStdout(String path);
    private static native void restoreStdout(int saved);

    /** What native code printed on descriptor 1 while the body ran. */
    public static synchronized String captureStdout(Runnable body) {
        try {
            Path file = Files.createTempFile("orvadm-stdout", ".txt");
            int saved = redirectStdout(file.toString());
            if (saved < 0) throw new IllegalStateException("cannot redirect standard output");
            try {
                body.run();
            } finally {
                restoreStdout(saved);
            }
            String out = Files.readString(file, StandardCharsets.ISO_8859_1);
            Files.deleteIfExists(file);
            return out;
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    public static String sourceDir() { return System.getProperty("orvadm.source"); }
    public static String buildDir() { return System.getProperty("orvadm.build"); }
}
