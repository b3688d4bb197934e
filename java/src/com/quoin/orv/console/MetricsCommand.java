package com.quoin.orv.console;

import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * {@code metrics [--out FILE]}: walks the tree once and writes it as
 * Prometheus text ({@link MetricsText}). With --out the file is replaced
 * at once (written aside and renamed), for node_exporter's textfile
 * collector; the library's own messages then stay on standard output.
 */
final class MetricsCommand implements Subcommand {
    @Override
    public String name() { return "metrics"; }

    @Override
    public String summary() { return "[--out FILE]  write the tree as Prometheus metrics (text format 0.0.4)"; }

    @Override
    public int run(List<String> args, PrintStream out) {
        String file = null;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            if (word.equals("--out")) file = a.value(word);
            else throw Args.unknown(word);
        }
        String cluster = ClusterRoot.name(name());
        if (cluster == null) {
            System.err.println("metrics: the library reported no cluster resource");
            return 1;
        }
        ClusterSnapshot walk = ClusterSnapshot.walk(cluster);
        String failure = walk.failure();
        if (failure != null) {
            System.err.println("metrics: " + failure);
            return 1;
        }
        return OutputFile.replace(name(), file, MetricsText.of(walk).getBytes(StandardCharsets.UTF_8), out);
    }
}
