package com.quoin.orv.console.command;

import com.quoin.orv.console.Version;
import com.quoin.orv.console.render.MetricsText;
import com.quoin.orv.console.render.OutputFile;
import com.quoin.orv.console.walk.ClusterRoot;
import com.quoin.orv.console.walk.ClusterSnapshot;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/**
 * {@code metrics [--out FILE]}: walks the tree once and writes it as
 * Prometheus text ({@link MetricsText}). With --out the file is replaced
 * at once (written aside and renamed), for node_exporter's textfile
 * collector. The library's own messages go to standard error either way,
 * so that standard output holds only the metrics.
 * It does not wait for membership: when the library has not found this
 * node a member within {@link #JOIN_WAIT_SECONDS}, the text says so and no
 * walk is made, so a run from cron always ends.
 */
public final class MetricsCommand implements Subcommand {
    static final long JOIN_WAIT_SECONDS = 10;

    @Override
    public String name() { return "metrics"; }

    @Override
    public String summary() { return "[--out FILE]  write the tree as Prometheus metrics (text format 0.0.4)"; }

    @Override
    public int run(List<String> args, PrintStream out) throws InterruptedException, ExecutionException {
        String file = null;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            if (word.equals("--out")) file = a.value(word);
            else throw Args.unknown(word);
        }
        CompletableFuture<String> root = new CompletableFuture<>();
        Thread asking = new Thread(() -> root.complete(ClusterRoot.name(name())), "metrics-root");
        asking.setDaemon(true);
        asking.start();
        String cluster;
        try {
            cluster = root.get(JOIN_WAIT_SECONDS, TimeUnit.SECONDS);
        } catch (TimeoutException e) {
            String text = MetricsText.of(new MetricsText.Exported(Version.get(), false, null, false, Double.NaN, null));
            return OutputFile.replace(name(), file, text.getBytes(StandardCharsets.UTF_8), out);
        }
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
