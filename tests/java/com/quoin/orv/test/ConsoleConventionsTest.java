package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;

/**
 * The console's conventions: the usage on --help, -h and help (exit 0, on
 * standard output), a subcommand's own usage, the version, and the usage
 * for no or an unknown subcommand (exit 2, on standard error), all without
 * the library: each case runs with a library path that does not exist.
 */
class ConsoleConventionsTest {
    static final String USAGE = String.join("\n",
            "usage: Console SUBCOMMAND [ARGS...]",
            "  tree       [--depth N] [--all] [--json [--out FILE]]  print the resource tree of the cluster",
            "  events     [--json] FILE | --follow [--count N]  decode log messages and print their events",
            "  check-map  MAP SAMPLE  report, for each sample message, the map entry taken and what it captured",
            "  svg        [--out FILE] [--dot]  draw the cluster as an SVG picture (Graphviz dot)",
            "  watch      [--every SECONDS] [--json]  print each change of the tree and each event as it comes",
            "  metrics    [--out FILE]  write the tree as Prometheus metrics (text format 0.0.4)",
            "  serve      [--listen ADDRESS:PORT] [--every SECONDS]  serve /metrics, /tree.json and /healthz over HTTP",
            "       Console help [SUBCOMMAND] | SUBCOMMAND --help | --help | -h | --version", "");
    static final String WATCH = "usage: watch [--every SECONDS] [--json]\n  print each change of the tree and each event as it comes\n";
    static final Map<String, String> NO_LIBRARY = Map.of("orvadm.library", "/nonexistent/liborvadm.so.1");

    /** The version CMake's project() names, read from the source tree. */
    static String projectVersion() throws IOException {
        String cmake = Files.readString(Path.of(TestEnv.sourceDir(), "CMakeLists.txt"), StandardCharsets.UTF_8);
        Matcher m = Pattern.compile("project\\(\\s*\\w+\\s+VERSION\\s+([0-9.]+)").matcher(cmake);
        assertTrue(m.find(), "no project VERSION in CMakeLists.txt");
        return m.group(1);
    }

    @Test
    void helpUsageAndVersionComeWithoutTheLibrary() throws Exception {
        String version = "orvadm console " + projectVersion() + "\n";
        String unknownSub = "Console: unknown subcommand 'nonsense'\n" + USAGE;
        // Arguments, status, standard output, standard error.
        String[][] cases = {
            {"--help", "0", USAGE, ""},
            {"-h", "0", USAGE, ""},
            {"help", "0", USAGE, ""},
            {"help watch", "0", WATCH, ""},
            {"watch --help", "0", WATCH, ""},
            {"watch -h", "0", WATCH, ""},
            {"help metrics", "0", "usage: metrics [--out FILE]\n  write the tree as Prometheus metrics (text format 0.0.4)\n", ""},
            {"--version", "0", version, ""},
            {"", "2", "", USAGE},
            {"nonsense", "2", "", unknownSub},
            {"help nonsense", "2", "", unknownSub},
            {"help tree svg", "2", "", "Console: help takes one subcommand at most\n" + USAGE},
            {"--verbose", "2", "", "Console: unknown option '--verbose'\n" + USAGE},
            {"--version extra", "2", "", "Console: unknown option '--version'\n" + USAGE},
        };
        List<CompletableFuture<String>> runs = new ArrayList<>();
        for (String[] c : cases) {
            runs.add(CompletableFuture.supplyAsync(() -> {
                String[] args = c[0].isEmpty() ? new String[0] : c[0].split(" ");
                ConsoleProcess.Result r = ConsoleProcess.run(null, NO_LIBRARY, args);
                String expected = "status " + c[1] + "\n--- stdout\n" + c[2] + "\n--- stderr\n" + c[3];
                return expected.equals(r.both()) ? null : "'" + c[0] + "':\n" + r.both();
            }));
        }
        assertEquals(List.of(), runs.stream().map(CompletableFuture::join).filter(s -> s != null).toList());
    }

    @Test
    void aSubcommandStillNeedsTheLibrary() {
        // With the help word anywhere but alone after the subcommand, the subcommand runs and needs the library.
        ConsoleProcess.Result r = ConsoleProcess.run(null, NO_LIBRARY, "tree", "--depth", "1", "--help");
        assertEquals(1, r.status(), r.both());
        assertTrue(r.stderr().startsWith("Console: cannot load the library /nonexistent/liborvadm.so.1: "), r.both());
    }

    /** Copies the console's classes, without the version resource when asked. */
    static Path classesCopy(boolean withResource) throws IOException {
        Path from = Path.of(TestEnv.buildDir(), "java", "classes");
        Path to = Files.createTempDirectory("orvadm-classes");
        try (Stream<Path> all = Files.walk(from)) {
            for (Path p : all.toList()) {
                Path target = to.resolve(from.relativize(p).toString());
                if (Files.isDirectory(p)) Files.createDirectories(target);
                else if (withResource || !p.getFileName().toString().equals("orvadm-version.properties")) Files.copy(p, target);
            }
        }
        return to;
    }

    /** A jar of the console's classes (the resource included) whose manifest names the version. */
    static Path jarWithManifestVersion(String version) throws Exception {
        Path dir = Files.createTempDirectory("orvadm-jar");
        Path manifest = Files.writeString(dir.resolve("MANIFEST.MF"), "Implementation-Version: " + version + "\n");
        Path jar = dir.resolve("orvadm-console.jar");
        ConsoleProcess.Result made = ConsoleProcess.runMerged(new ProcessBuilder(
                Path.of(System.getProperty("java.home"), "bin", "jar").toString(), "--create", "--file", jar.toString(),
                "--manifest", manifest.toString(), "-C", Path.of(TestEnv.buildDir(), "java", "classes").toString(), "."));
        assertEquals(0, made.status(), made.out());
        return jar;
    }

    @Test
    void theVersionComesFromThePropertyElseTheManifestElseTheResource() throws Exception {
        String built = projectVersion();
        Path classes = Path.of(TestEnv.buildDir(), "java", "classes");
        Path bare = classesCopy(false);
        Path jar = jarWithManifestVersion("7.7.7");
        Map<String, String> property = new HashMap<>(NO_LIBRARY);
        property.put("orvadm.version", "9.9.9");
        record Case(String what, Path classPath, Map<String, String> properties, String version) {}
        List<Case> cases = List.of(
                new Case("the build's resource", classes, NO_LIBRARY, built),
                new Case("the property before the resource", classes, property, "9.9.9"),
                new Case("the property before the manifest", jar, property, "9.9.9"),
                new Case("the manifest before the resource", jar, NO_LIBRARY, "7.7.7"),
                new Case("the property without a resource", bare, property, "9.9.9"),
                new Case("nothing", bare, NO_LIBRARY, "unknown"));
        List<String> wrong = new ArrayList<>();
        for (Case c : cases) {
            ConsoleProcess.Result r = ConsoleProcess.start(c.classPath(), null, c.properties(), "--version").finish();
            String expected = "status 0\n--- stdout\norvadm console " + c.version() + "\n\n--- stderr\n";
            if (!expected.equals(r.both())) wrong.add(c.what() + ":\n" + r.both());
        }
        assertEquals(List.of(), wrong);
    }
}
