package com.quoin.orv.console;

import java.io.IOException;
import java.io.InputStream;
import java.util.Properties;

/**
 * The console's version: the jar manifest's Implementation-Version, else the
 * class-path resource /orvadm-version.properties (key {@code version}), else
 * the system property orvadm.version, else "unknown".
 */
public final class Version {
    private Version() {}

    public static String get() {
        String v = Version.class.getPackage() == null ? null : Version.class.getPackage().getImplementationVersion();
        if (usable(v)) return v;
        try (InputStream in = Version.class.getResourceAsStream("/orvadm-version.properties")) {
            if (in != null) {
                Properties p = new Properties();
                p.load(in);
                v = p.getProperty("version");
                if (usable(v)) return v.strip();
            }
        } catch (IOException | IllegalArgumentException e) {
            // unreadable: the next source
        }
        v = System.getProperty("orvadm.version");
        return usable(v) ? v : "unknown";
    }

    private static boolean usable(String v) { return v != null && !v.isBlank(); }
}
