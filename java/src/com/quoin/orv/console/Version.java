package com.quoin.orv.console;

import java.io.IOException;
import java.io.InputStream;
import java.util.Properties;

/**
 * The console's version: the system property {@code orvadm.version} when it
 * is set (an override, for a build that packs its own number), else the
 * Implementation-Version of its jar's manifest, else the {@code version} of
 * the class-path resource {@code /orvadm-version.properties} (written by the
 * build), else "unknown".
 */
public final class Version {
    static final String RESOURCE = "/orvadm-version.properties";
    static final String PROPERTY = "orvadm.version";
    static final String UNKNOWN = "unknown";

    private Version() {}

    public static String get() {
        String v = System.getProperty(PROPERTY);
        if (usable(v)) return v.strip();
        v = Version.class.getPackage() == null ? null : Version.class.getPackage().getImplementationVersion();
        if (usable(v)) return v.strip();
        v = fromResource();
        if (usable(v)) return v.strip();
        return UNKNOWN;
    }

    private static String fromResource() {
        try (InputStream in = Version.class.getResourceAsStream(RESOURCE)) {
            if (in == null) return null;
            Properties p = new Properties();
            p.load(in);
            return p.getProperty("version");
        } catch (IOException | IllegalArgumentException e) {
            return null;  // an unreadable resource is the same as none
        }
    }

    private static boolean usable(String v) {
        return v != null && !v.isBlank();
    }
}
