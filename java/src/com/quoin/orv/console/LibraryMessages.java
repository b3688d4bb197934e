package com.quoin.orv.console;

/**
 * Where the library writes its own messages. In the management server they
 * go to standard output; the console's standard output is for what it
 * prints (a tree, a JSON document, metrics), so it has the library write
 * them to standard error, once the library is loaded and before it is asked
 * anything.
 */
final class LibraryMessages {
    private LibraryMessages() {}

    /** From now on the library's messages go to standard error; {@code timed}: each line led by its UTC time. */
    static native void toStandardError(boolean timed);
}
