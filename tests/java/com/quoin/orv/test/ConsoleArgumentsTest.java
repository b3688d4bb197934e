package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import org.junit.jupiter.api.Test;

/**
 * Every bad argument of every subcommand ends with a one-line reason, the
 * subcommand's usage and exit status 2, before the library is asked
 * anything: nothing on standard output, no stack trace.
 */
class ConsoleArgumentsTest {
    static final Map<String, String> USAGE = Map.of(
            "tree", "usage: tree [--depth N] [--all] [--json [--out FILE]]",
            "events", "usage: events [--json] FILE | --follow [--count N]",
            "check-map", "usage: check-map MAP SAMPLE",
            "svg", "usage: svg [--out FILE] [--dot]",
            "watch", "usage: watch [--every SECONDS] [--json]",
            "metrics", "usage: metrics [--out FILE]",
            "serve", "usage: serve [--listen ADDRESS:PORT] [--every SECONDS]");

    /** Arguments, then the reason the subcommand gives. */
    static final String[][] CASES = {
        {"tree --depth x", "--depth needs a whole number, not 'x'"},
        {"tree --depth -1", "--depth must be from 0 to 2147483647, not -1"},
        {"tree --depth 99999999999", "--depth must be from 0 to 2147483647, not 99999999999"},
        {"tree --depth", "--depth needs a value"},
        {"tree --out", "--out needs a value"},
        {"tree --out x.json", "--out goes with --json"},
        {"tree --colour", "unknown option --colour"},
        {"tree extra", "unexpected argument 'extra'"},
        {"events", "needs a FILE or --follow"},
        {"events a b", "unexpected argument 'b'"},
        {"events --follow --count x", "--count needs a whole number, not 'x'"},
        {"events --follow --count 0", "--count must be from 1 to 9223372036854775807, not 0"},
        {"events --follow a", "--follow takes no file"},
        {"events --socket a", "--follow takes no file"},
        {"events a --count 2", "--count goes with --follow"},
        {"check-map one", "needs the map and the sample file"},
        {"check-map a b c", "unexpected argument 'c'"},
        {"svg --out", "--out needs a value"},
        {"svg --png", "unknown option --png"},
        {"watch --every x", "--every needs a number of seconds, not 'x'"},
        {"watch --every NaN", "--every needs a number of seconds, not 'NaN'"},
        {"watch --every 0", "--every must be from 0.1 to 86400.0 seconds, not 0"},
        {"watch --every", "--every needs a value"},
        {"watch --yaml", "unknown option --yaml"},
        {"metrics --out", "--out needs a value"},
        {"metrics now", "unexpected argument 'now'"},
        {"serve --listen 9851", "--listen needs ADDRESS:PORT, not '9851'"},
        {"serve --listen :9851", "--listen needs ADDRESS:PORT, not ':9851'"},
        {"serve --listen []:9851", "--listen needs ADDRESS:PORT, not '[]:9851'"},
        {"serve --listen 127.0.0.1:99999", "--listen needs a port from 0 to 65535, not '99999'"},
        {"serve --listen 127.0.0.1:http", "--listen needs a port from 0 to 65535, not 'http'"},
        {"serve --min-interval -1", "--min-interval needs a number of seconds, not '-1'"},
        {"serve --min-interval 1e3", "--min-interval needs a number of seconds, not '1e3'"},
        {"serve --every 0", "--every must be from 0.1 to 86400.0 seconds, not 0"},
        {"serve --min-interval 0.01", "--min-interval must be from 0.1 to 86400.0 seconds, not 0.01"},
        {"serve --port 80", "unknown option --port"},
    };

    @Test
    void eachBadArgumentGivesItsReasonAndTheUsage() {
        SimCluster sim = SimCluster.generate();
        List<CompletableFuture<String>> runs = new ArrayList<>();
        for (String[] c : CASES) {
            runs.add(CompletableFuture.supplyAsync(() -> {
                String[] args = c[0].split(" ");
                ConsoleProcess.Result r = ConsoleProcess.run(sim, args);
                String expected = "status 2\n--- stdout\n\n--- stderr\n" + args[0] + ": " + c[1] + "\n" + USAGE.get(args[0]) + "\n";
                return expected.equals(r.both()) ? null : c[0] + ":\n" + r.both();
            }));
        }
        List<String> wrong = runs.stream().map(CompletableFuture::join).filter(s -> s != null).toList();
        assertEquals(List.of(), wrong);
        // Every subcommand is in the table.
        assertEquals(USAGE.keySet(), java.util.Arrays.stream(CASES).map(c -> c[0].split(" ")[0])
                .collect(java.util.stream.Collectors.toSet()));
    }
}
