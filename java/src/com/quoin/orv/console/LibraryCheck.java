package com.quoin.orv.console;

import com.quoin.orv.admin.server.util.OrvadmLibrary;

/**
 * Loads liborvadm before any subcommand touches a class with native
 * methods, so a library that is missing or cannot be loaded gives a clear
 * message instead of a stack trace from a static initializer.
 */
final class LibraryCheck {
    private LibraryCheck() {}

    /** Null when the library is loaded, else the lines that say why not and what to do. */
    static String load() {
        try {
            OrvadmLibrary.load();
            return null;
        } catch (LinkageError | SecurityException e) {
            String path = OrvadmLibrary.path();
            String why = e.getMessage() == null ? e.getClass().getSimpleName() : e.getMessage();
            String hint = System.getProperty(OrvadmLibrary.PROPERTY) == null
                    ? "install the library there (see README, Console), or name it with -D" + OrvadmLibrary.PROPERTY
                            + "=/full/path/liborvadm.so.1"
                    : "check the path given with -D" + OrvadmLibrary.PROPERTY;
            return "Console: cannot load the library " + path + ": " + why + "\nConsole: " + hint;
        }
    }
}
