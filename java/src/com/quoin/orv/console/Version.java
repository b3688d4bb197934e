package com.quoin.orv.console;

import java.io.IOException;
import java.io.InputStream;
import java.util.Properties;

/**
 * The console's version: the system property orvadm.version when it is set
 * (an override, for a build that packs its own number), else the jar
 * manifest's Implementation-Version, else the class-path resource
 * /orvadm-version.properties (key {@code version}) that the build writes
 * beside the classes, else "unknown".
 */
public final class Version {
    private Version() {}

    public static String get() {
        String v = System.getProperty("orvadm.version");
        if (usable(v)) return v;
        v = Version.class.getPackage() == null ? null : Version.class.getPackage().getImplementationVersion();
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
        return "unknown";
    }

    private static boolean usable(String v) { return v != null && !v.isBlank(); }
}
