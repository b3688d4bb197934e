package com.quoin.orv.test;

import java.io.IOException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;

/**
 * Helpers of the event suites: raw datagrams sent to the log socket, and
 * variants of the event classes for the missing-callback paths.
 *
 * <p>A variant is a SyslogManager bound to a copy of the library of its
 * own (so with event state of its own: no log socket open, no map loaded)
 * in a class loader of its own, with a SyslogEvent that lacks setText and
 * setDataServiceSpecific, and FullEvent, a subclass that has them. The
 * variant sources are compiled once per JVM with the system Java compiler.
 */
public final class SyslogTestSupport {
    private SyslogTestSupport() {}

    /** Sends each datagram, byte for byte, to the Unix datagram socket at path. */
    static void sendRaw(Path socket, byte[]... datagrams) {
        for (byte[] d : datagrams) {
            run(List.of("python3", "-c",
                    "import socket,sys\n"
                            + "s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)\n"
                            + "s.sendto(sys.stdin.buffer.read(), sys.argv[1])\n",
                    socket.toString()), d);
        }
    }

    /** Runs a command to its end with the bytes on its standard input; answers its output. */
    public static String run(List<String> command, byte[] input) {
        try {
            Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
            p.getOutputStream().write(input);
            p.getOutputStream().close();
            String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            int rc = p.waitFor();
            if (rc != 0) throw new IllegalStateException(command + " failed (" + rc + "): " + out);
            return out;
        } catch (IOException | InterruptedException e) {
            throw new IllegalStateException(e);
        }
    }

    private static final String PACKAGE = "com.quoin.orv.admin.server.event";

    private static final Map<String, String> SOURCES = Map.of(
            "SyslogManager", "package " + PACKAGE + ";\n"
                    + "public class SyslogManager {\n"
                    + "    static { System.load(System.getProperty(\"orvadm.syslog.variant\")); }\n"
                    + "    public native int openSyslog();\n"
                    + "    public native int readSyslog(SyslogEvent event);\n"
                    + "    public native int initSyslogRE();\n"
                    + "    public native int freeSyslogRE();\n"
                    + "    public native int decodeSyslog(String text, SyslogEvent event);\n"
                    + "}\n",
            "SyslogEvent", "package " + PACKAGE + ";\n"
                    + "public class SyslogEvent {\n"
                    + "    public final java.util.List<String> calls = new java.util.ArrayList<>();\n"
                    + "    public void setFacility(int v) { calls.add(\"setFacility(\" + v + \")\"); }\n"
                    + "    public void setPriority(int v) { calls.add(\"setPriority(\" + v + \")\"); }\n"
                    + "    public void setResourceName(String v) { calls.add(\"setResourceName(\" + v + \")\"); }\n"
                    + "    public void setSyslogResourceType(String v) { calls.add(\"setSyslogResourceType(\" + v + \")\"); }\n"
                    + "    public void setSyslogMessageNum(int v) { calls.add(\"setSyslogMessageNum(\" + v + \")\"); }\n"
                    + "    public void setDescription(String v) { calls.add(\"setDescription(\" + v + \")\"); }\n"
                    + "    public void setCurrentMaster(String v) { calls.add(\"setCurrentMaster(\" + v + \")\"); }\n"
                    + "    public void setDataServiceType(String v) { calls.add(\"setDataServiceType(\" + v + \")\"); }\n"
                    + "    public void setMisc(String v) { calls.add(\"setMisc(\" + v + \")\"); }\n"
                    + "}\n",
            "FullEvent", "package " + PACKAGE + ";\n"
                    + "public class FullEvent extends SyslogEvent {\n"
                    + "    public void setText(String v) { calls.add(\"setText(\" + v + \")\"); }\n"
                    + "    public void setDataServiceSpecific(String v) { calls.add(\"setDataServiceSpecific(\" + v + \")\"); }\n"
                    + "}\n");

    private static Path compiled;

    private static synchronized Path compiled() throws IOException {
        if (compiled != null) return compiled;
        Path src = Files.createTempDirectory("orvadm-event-variant-src");
        Path out = Files.createTempDirectory("orvadm-event-variant");
        List<String> args = new ArrayList<>(List.of("--release", "17", "-Xlint:all", "-Werror", "-d", out.toString()));
        for (Map.Entry<String, String> e : SOURCES.entrySet()) {
            Path f = src.resolve(e.getKey() + ".java");
            Files.writeString(f, e.getValue(), StandardCharsets.UTF_8);
            args.add(f.toString());
        }
        JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
        if (javac.run(null, null, null, args.toArray(new String[0])) != 0)
            throw new IllegalStateException("the event variant classes do not compile");
        compiled = out;
        return out;
    }

    /** A SyslogManager variant on a fresh copy of the library, and its event classes. */
    public static final class Variant {
        private final Object manager;
        private final Class<?> base, full;

        Variant() {
            this(null);
        }

        /**
         * A variant whose copy of the library is dir/liborvadm.so.1, so that
         * what the library looks for beside itself (its journal reader) is
         * what dir holds; a temporary file when dir is null.
         */
        public Variant(Path dir) {
            try {
                Path copy = dir == null ? Files.createTempFile("orvadm-event-variant", ".so") : dir.resolve("liborvadm.so.1");
                copy.toFile().deleteOnExit();
                Files.copy(Path.of(System.getProperty("orvadm.library")), copy, StandardCopyOption.REPLACE_EXISTING);
                System.setProperty("orvadm.syslog.variant", copy.toString());
                URL classes = compiled().toUri().toURL();
                ClassLoader loader = new URLClassLoader(new URL[] {classes}, ClassLoader.getPlatformClassLoader());
                manager = Class.forName(PACKAGE + ".SyslogManager", true, loader).getConstructor().newInstance();
                base = Class.forName(PACKAGE + ".SyslogEvent", true, loader);
                full = Class.forName(PACKAGE + ".FullEvent", true, loader);
            } catch (IOException | ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
        }

        /** An event that lacks setText and setDataServiceSpecific. */
        Object partialEvent() { return make(base); }

        /** An event with every callback. */
        public Object fullEvent() { return make(full); }

        private static Object make(Class<?> c) {
            try {
                return c.getConstructor().newInstance();
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
        }

        public int openSyslog() { return call("openSyslog", new Class<?>[0]); }

        public int readSyslog(Object event) { return call("readSyslog", new Class<?>[] {base}, event); }

        int initSyslogRE() { return call("initSyslogRE", new Class<?>[0]); }

        int freeSyslogRE() { return call("freeSyslogRE", new Class<?>[0]); }

        int decodeSyslog(String text, Object event) {
            return call("decodeSyslog", new Class<?>[] {String.class, base}, text, event);
        }

        private int call(String name, Class<?>[] types, Object... args) {
            try {
                Method m = manager.getClass().getMethod(name, types);
                return (Integer) m.invoke(manager, args);
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
        }

        @SuppressWarnings("unchecked")
        public static List<String> calls(Object event) {
            try {
                return new ArrayList<>((List<String>) event.getClass().getField("calls").get(event));
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
        }
    }
}
