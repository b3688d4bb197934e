package com.quoin.orv.admin.server.util;

/**
 * Loads liborvadm by its full path, once per class loader. The path is the
 * system property {@code orvadm.library}, or the library's place in the
 * cluster installation.
 */
public final class OrvadmLibrary {
    public static final String PROPERTY = "orvadm.library";
    public static final String INSTALLED_PATH = "/opt/QTRXcluster/orvadm/lib/liborvadm.so.1";

    private static boolean loaded;

    private OrvadmLibrary() {}

    public static synchronized void load() {
        if (loaded) return;
        System.load(path());
        loaded = true;
    }

    public static String path() {
        return System.getProperty(PROPERTY, INSTALLED_PATH);
    }
}
