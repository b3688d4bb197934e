package com.quoin.orv.console.command;

import com.quoin.orv.admin.server.util.OrvadmLibrary;
import com.quoin.orv.console.event.EventMapFile;
import com.quoin.orv.console.event.EventText;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.UUID;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * {@code check-map MAP SAMPLE}: tests an event map before it is deployed.
 * For each line of the sample file (one log message per line) it reports
 * which map entry the decoder takes for the message's id, what each return
 * value $0 to $4 of that entry's pattern captured, and the event that
 * decodeSyslog makes of the message, with the messages the library printed.
 *
 * <p>Everything is done by the library itself, as the event monitor does it:
 * a worker process ({@link CheckMapWorker}) runs initSyslogRE and
 * decodeSyslog with the installation root pointed at a copy of the current
 * root (symbolic links to all of it) in which the map under test sits at the
 * event map's fixed path. The worker loads, in turn:
 * <ol>
 *   <li>the map's entries under ids that name their line numbers, so the
 *       library's "incorrect RE" messages tell which lines do not compile;</li>
 *   <li>the map as it is, decoding every sample line;</li>
 *   <li>for each sample line and each entry for its id, the entry's pattern
 *       with one return value at a time moved to $0 under an id without
 *       rules, decoding the message's description: the resource name is then
 *       what that return value captured.</li>
 * </ol>
 * Port names and node names resolve through the current root's SCI status
 * command and configuration, as for the event monitor.
 */
public final class CheckMapCommand implements Subcommand {
    /** Where the library reads the event map, under the installation root. */
    public static final String EVENT_MAP = "/opt/QTRXcluster/orvadm/lib/eventmap.dat";
    /** Return values the decoder uses. */
    static final int VALUES = 5;

    private static final Pattern INCORRECT =
            Pattern.compile("^ORV:: SyslogDecoderImpl: incorrect RE: Type = line\\.([0-9]+), RE = ");

    @Override
    public String name() { return "check-map"; }

    @Override
    public String summary() {
        return "MAP SAMPLE  report, for each sample message, the map entry taken and what it captured";
    }

    @Override
    public int run(List<String> args, PrintStream out) throws IOException, InterruptedException {
        if (args.size() != 2) {
            throw new BadArguments(args.size() < 2 ? "needs the map and the sample file"
                    : "unexpected argument '" + args.get(2) + "'");
        }
        Path mapFile = Path.of(args.get(0));
        List<EventMapFile.Line> lines;
        List<String> samples;
        try {
            lines = EventMapFile.read(mapFile);
            samples = Files.readAllLines(Path.of(args.get(1)), StandardCharsets.UTF_8);
        } catch (IOException e) {
            System.err.println("check-map: " + e.getMessage());
            return 1;
        }
        Job job = new Job(mapFile, lines, samples);
        List<Phase> phases;
        try (Overlay overlay = new Overlay(currentRoot())) {
            phases = job.run(overlay);
        }
        if (phases == null) {
            System.err.println("check-map: the worker process failed");
            return 1;
        }
        if (phases.get(1).init != 0) {
            System.err.println("check-map: the library cannot read the map " + mapFile);
            return 1;
        }
        job.report(out, phases);
        return 0;
    }

    private static Path currentRoot() {
        String root = System.getenv("ORVADM_ROOT");
        return root == null || root.isEmpty() ? Path.of("/") : Path.of(root);
    }

    /** What the worker reported for one decoded line. */
    record Result(int rc, String resourceType, int messageNumber, String description, String resourceName,
                  String currentMaster, String misc, String dataServiceType, List<String> messages) {}

    /** One load of a map and the lines decoded against it. */
    static final class Phase {
        int init = -1;
        final List<String> initMessages = new ArrayList<>();
        final List<Result> results = new ArrayList<>();
    }

    /** The phases of one check and their reading. */
    private static final class Job {
        private final Path mapFile;
        private final List<EventMapFile.Line> lines;
        private final List<String> samples;
        // Probe phases: for each (sample, map line), the phase and first input of its five probes.
        private final Map<String, int[]> probes = new LinkedHashMap<>();

        Job(Path mapFile, List<EventMapFile.Line> lines, List<String> samples) {
            this.mapFile = mapFile;
            this.lines = lines;
            this.samples = samples;
        }

        private List<EventMapFile.Line> entriesFor(String id) {
            List<EventMapFile.Line> out = new ArrayList<>();
            for (EventMapFile.Line l : lines)
                if (l.isEntry() && !l.dropped() && l.id().equals(id)) out.add(l);
            return out;
        }

        List<Phase> run(Overlay overlay) throws IOException, InterruptedException {
            Path dir = Files.createTempDirectory("orvadm-check-job");
            List<Path> written = new ArrayList<>();
            try {
                StringBuilder numbered = new StringBuilder();
                for (EventMapFile.Line l : lines)
                    if (l.isEntry() && !l.dropped())
                        numbered.append("line\t").append(l.number()).append('\t').append(l.pattern()).append('\n');
                write(dir, 0, numbered.toString(), "", written);
                written.add(Files.copy(mapFile, dir.resolve("1.map")));
                written.add(Files.writeString(dir.resolve("1.in"), join(samples), StandardCharsets.UTF_8));

                int phase = 2;
                StringBuilder map = new StringBuilder(), in = new StringBuilder();
                int entries = 0;
                for (int i = 0; i < samples.size(); i++) {
                    EventText.Parts p = EventText.parts(samples.get(i));
                    if (p == null) continue;
                    for (EventMapFile.Line l : entriesFor(p.id())) {
                        if (entries + VALUES > EventMapFile.SLOTS) {
                            write(dir, phase++, map.toString(), in.toString(), written);
                            map.setLength(0);
                            in.setLength(0);
                            entries = 0;
                        }
                        String prefix = "p" + i + "_" + l.number();
                        probes.put(i + ":" + l.number(), new int[] {phase, entries});
                        for (int k = 0; k < VALUES; k++) {
                            map.append(prefix).append('\t').append(k).append('\t')
                                    .append(EventMapFile.relabel(l.pattern(), k)).append('\n');
                            in.append("ID[").append(prefix).append('.').append(k).append("]: ")
                                    .append(p.description()).append('\n');
                        }
                        entries += VALUES;
                    }
                }
                if (entries > 0) write(dir, phase, map.toString(), in.toString(), written);
                return runWorker(dir, overlay);
            } finally {
                for (Path p : written) Files.deleteIfExists(p);
                Files.deleteIfExists(dir);
            }
        }

        private static String join(List<String> inputs) {
            StringBuilder b = new StringBuilder();
            for (String s : inputs) b.append(s).append('\n');
            return b.toString();
        }

        private static void write(Path dir, int n, String map, String in, List<Path> written) throws IOException {
            written.add(Files.writeString(dir.resolve(n + ".map"), map, StandardCharsets.ISO_8859_1));
            written.add(Files.writeString(dir.resolve(n + ".in"), in, StandardCharsets.UTF_8));
        }

        private static List<Phase> runWorker(Path dir, Overlay overlay) throws IOException, InterruptedException {
            String tag = "@check-map-" + UUID.randomUUID();
            ProcessBuilder pb = new ProcessBuilder(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-cp", System.getProperty("java.class.path"), "-D" + OrvadmLibrary.PROPERTY + "=" + OrvadmLibrary.path(),
                    CheckMapWorker.class.getName(), dir.toString(), tag);
            pb.environment().put("ORVADM_ROOT", overlay.dir.toString());
            pb.redirectError(ProcessBuilder.Redirect.INHERIT);
            Process worker = pb.start();
            worker.getOutputStream().close();
            List<Phase> phases = new ArrayList<>();
            List<String> pending = new ArrayList<>();
            try (BufferedReader r = new BufferedReader(new InputStreamReader(worker.getInputStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = r.readLine()) != null; ) {
                    if (!line.startsWith(tag + " ")) {
                        pending.add(line);
                        continue;
                    }
                    String[] f = line.substring(tag.length() + 1).split(" ");
                    switch (f[0]) {
                        case "phase" -> phases.add(new Phase());
                        case "init" -> {
                            Phase ph = phases.get(phases.size() - 1);
                            ph.init = Integer.parseInt(f[1]);
                            ph.initMessages.addAll(pending);
                            pending.clear();
                        }
                        case "result" -> {
                            phases.get(phases.size() - 1).results.add(new Result(Integer.parseInt(f[2]),
                                    CheckMapWorker.decode(f[3]), Integer.parseInt(f[4]), CheckMapWorker.decode(f[5]),
                                    CheckMapWorker.decode(f[6]), CheckMapWorker.decode(f[7]),
                                    CheckMapWorker.decode(f[8]), CheckMapWorker.decode(f[9]), List.copyOf(pending)));
                            pending.clear();
                        }
                        default -> { }
                    }
                }
            }
            return worker.waitFor() == 0 && phases.size() >= 2 ? phases : null;
        }

        void report(PrintStream out, List<Phase> phases) {
            Set<Integer> incorrect = new HashSet<>();
            for (String m : phases.get(0).initMessages) {
                Matcher mm = INCORRECT.matcher(m);
                if (mm.find()) incorrect.add(Integer.parseInt(mm.group(1)));
            }
            int entries = 0, dropped = 0;
            for (EventMapFile.Line l : lines) {
                if (!l.isEntry()) continue;
                if (l.dropped()) dropped++;
                else entries++;
            }
            out.println("map " + mapFile + ": " + entries + " entries");
            for (EventMapFile.Line l : lines) {
                if (!l.isEntry())
                    out.println("  map line " + l.number() + ": id " + l.id() + " has no pattern and is not loaded");
                else if (incorrect.contains(l.number()))
                    out.println("  map line " + l.number() + ": the pattern of " + l.id() + " does not compile: "
                            + EventText.quoted(l.pattern()));
            }
            if (dropped > 0) out.println("  " + dropped + " entries beyond the " + EventMapFile.SLOTS + " slots are dropped");

            List<Result> decoded = phases.get(1).results;
            for (int i = 0; i < samples.size(); i++) {
                String text = samples.get(i);
                out.println("line " + (i + 1) + ": " + EventText.quoted(text));
                EventText.Parts p = EventText.parts(text);
                if (p == null) {
                    out.println("  no message id: not a cluster message");
                } else {
                    out.println("  id " + EventText.quoted(p.id()));
                    EventMapFile.Line chosen = null;
                    for (EventMapFile.Line l : entriesFor(p.id())) {
                        if (incorrect.contains(l.number())) {
                            out.println("  map line " + l.number() + " has this id but its pattern does not compile");
                        } else {
                            chosen = l;
                            break;
                        }
                    }
                    if (chosen == null) {
                        out.println("  no map entry for this id");
                    } else {
                        out.println("  entry: map line " + chosen.number() + ", RE " + EventText.quoted(chosen.pattern()));
                        captures(out, phases, i, chosen);
                    }
                }
                Result r = i < decoded.size() ? decoded.get(i) : null;
                if (r != null && r.rc() == 0) {
                    out.println("  event:");
                    EventText.printEvent(out, "    ", r.resourceType(), r.messageNumber(), r.description(),
                            r.resourceName(), r.currentMaster(), r.misc(), r.dataServiceType());
                } else {
                    out.println("  not decoded");
                }
                if (r != null) for (String m : r.messages()) out.println("  library: " + m);
            }
        }

        private void captures(PrintStream out, List<Phase> phases, int sample, EventMapFile.Line entry) {
            int[] at = probes.get(sample + ":" + entry.number());
            if (at == null || at[0] >= phases.size()) return;
            List<Result> results = phases.get(at[0]).results;
            if (at[1] + VALUES > results.size()) return;
            if (results.get(at[1]).rc() != 0) {
                out.println("  the pattern does not match the description");
                return;
            }
            StringBuilder b = new StringBuilder("  captured:");
            for (int k = 0; k < VALUES; k++) {
                Result r = results.get(at[1] + k);
                b.append(k == 0 ? " " : ", ").append('$').append(k).append(' ');
                if (r.rc() != 0) b.append("(not matched)");
                else b.append(r.resourceName() == null ? "(empty)" : EventText.quoted(r.resourceName()));
            }
            out.println(b);
        }
    }

    /**
     * A fresh installation root that shows all of another one through
     * symbolic links, except the event map: the directories on its way are
     * real, and the map itself is a file of the overlay's own. Removing the
     * overlay removes only what it made (links are removed, never followed).
     */
    static final class Overlay implements AutoCloseable {
        final Path dir;
        final Path map;
        private final List<Path> made = new ArrayList<>();

        Overlay(Path root) throws IOException {
            dir = Files.createTempDirectory("orvadm-check-map");
            made.add(dir);
            String[] parts = EVENT_MAP.substring(1).split("/");
            Path here = dir, there = root;
            try {
                for (int i = 0; i < parts.length; i++) {
                    mirror(there, here, parts[i]);
                    if (i == parts.length - 1) break;
                    here = here.resolve(parts[i]);
                    Files.createDirectory(here);
                    made.add(here);
                    there = there.resolve(parts[i]);
                }
            } catch (IOException e) {
                close();
                throw e;
            }
            map = here.resolve(parts[parts.length - 1]);
        }

        /** Links every entry of from, but the one named except, into to. */
        private void mirror(Path from, Path to, String except) throws IOException {
            if (!Files.isDirectory(from)) return;
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(from)) {
                for (Path p : entries) {
                    String name = p.getFileName().toString();
                    if (name.equals(except)) continue;
                    Path link = to.resolve(name);
                    Files.createSymbolicLink(link, p);
                    made.add(link);
                }
            }
        }

        @Override
        public void close() throws IOException {
            if (map != null) Files.deleteIfExists(map);
            for (int i = made.size() - 1; i >= 0; i--) Files.deleteIfExists(made.get(i));
        }
    }
}
