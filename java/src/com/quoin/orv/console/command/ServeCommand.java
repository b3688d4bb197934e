package com.quoin.orv.console.command;

import com.quoin.orv.console.render.MetricsText;
import com.quoin.orv.console.serve.EventCounter;
import com.quoin.orv.console.serve.HttpEndpoint;
import com.quoin.orv.console.serve.SharedWalk;
import com.quoin.orv.console.walk.ClusterRoot;
import com.quoin.orv.console.walk.ClusterSnapshot;
import java.io.IOException;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.UnknownHostException;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Map;

/**
 * {@code serve [--listen ADDRESS:PORT] [--every SECONDS]}: an HTTP endpoint
 * ({@link HttpEndpoint}), on 127.0.0.1:9851 unless told, that opens at once.
 * It answers GET and HEAD of {@code /metrics} (Prometheus text), {@code
 * /tree.json} (the tree's JSON document) and {@code /healthz} (one line: ok,
 * or what is wrong); other paths 404, other methods 405. Every answer comes
 * from the last finished walk ({@link SharedWalk}), which a thread of its
 * own makes at start and every period, so no request waits for a walk or
 * for this node to join the cluster, and nothing of a request reaches the
 * library. A second thread reads the log source and counts the events it
 * decodes. SIGTERM or SIGINT stops it: the server closes and the commands
 * of a walk under way end.
 */
public final class ServeCommand implements Subcommand {
    static final String DEFAULT_LISTEN = "127.0.0.1:9851";
    static final double DEFAULT_PERIOD = 10;

    @Override
    public String name() { return "serve"; }

    @Override
    public String summary() {
        return "[--listen ADDRESS:PORT] [--every SECONDS]  serve /metrics, /tree.json and /healthz over HTTP";
    }

    @Override
    public int run(List<String> args, PrintStream out) throws Exception {
        String listen = DEFAULT_LISTEN;
        double period = DEFAULT_PERIOD;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            switch (word) {
                // --min-interval is the older name of --every.
                case "--every", "--min-interval" -> period = a.seconds(word, 0.1, 86400);
                case "--listen" -> listen = a.value(word);
                default -> throw Args.unknown(word);
            }
        }
        InetSocketAddress address = address(listen);
        SharedWalk walks = new SharedWalk(() -> ClusterRoot.name(name()), ClusterSnapshot::walk, period);
        HttpEndpoint server;
        try {
            server = new HttpEndpoint(address, (method, path) -> answer(method, path, walks));
        } catch (IOException e) {
            System.err.println("serve: cannot listen on " + listen + ": " + e.getMessage());
            return 1;
        }
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            server.close();
            walks.stop();
            ChildProcesses.end();
        }));
        InetSocketAddress bound = server.address();
        out.println("serve: listening on http://" + hostPort(bound) + "/ (/metrics, /tree.json, /healthz)");
        out.flush();
        walks.start();
        EventCounter.start(walks);
        server.run();
        return 0;
    }

    /** ADDRESS:PORT, ADDRESS a name, an IPv4 address or [an IPv6 address]. */
    static InetSocketAddress address(String listen) {
        int colon = listen.lastIndexOf(':');
        if (colon < 0) throw new BadArguments("--listen needs ADDRESS:PORT, not '" + listen + "'");
        String host = listen.substring(0, colon);
        String port = listen.substring(colon + 1);
        if (host.startsWith("[") && host.endsWith("]")) host = host.substring(1, host.length() - 1);
        if (host.isEmpty()) throw new BadArguments("--listen needs ADDRESS:PORT, not '" + listen + "'");
        if (!port.matches("[0-9]{1,5}") || Integer.parseInt(port) > 65535)
            throw new BadArguments("--listen needs a port from 0 to 65535, not '" + port + "'");
        try {
            return new InetSocketAddress(InetAddress.getByName(host), Integer.parseInt(port));
        } catch (UnknownHostException e) {
            throw new BadArguments("--listen: unknown address '" + host + "'");
        }
    }

    private static String hostPort(InetSocketAddress a) {
        String host = a.getAddress().getHostAddress();
        return (host.contains(":") ? "[" + host + "]" : host) + ":" + a.getPort();
    }

    private static HttpEndpoint.Answer answer(String method, String path, SharedWalk walks) {
        boolean known = path.equals("/metrics") || path.equals("/tree.json") || path.equals("/healthz");
        if (!known) return HttpEndpoint.Answer.text(404, "not found: the paths are /metrics, /tree.json and /healthz\n");
        if (!method.equals("GET") && !method.equals("HEAD"))
            return new HttpEndpoint.Answer(405, "text/plain; charset=utf-8",
                    "method not allowed: GET or HEAD\n".getBytes(StandardCharsets.UTF_8), Map.of("Allow", "GET, HEAD"));
        if (path.equals("/healthz")) return HttpEndpoint.Answer.text(200, oneLine(walks.health()) + "\n");
        if (path.equals("/metrics"))
            return new HttpEndpoint.Answer(200, MetricsText.CONTENT_TYPE, walks.metrics().getBytes(StandardCharsets.UTF_8),
                    Map.of());
        SharedWalk.Last last = walks.last();
        if (!last.ok()) return HttpEndpoint.Answer.text(503, oneLine(walks.health()) + "\n");
        return new HttpEndpoint.Answer(200, "application/json", last.treeJson(), Map.of());
    }

    private static String oneLine(String s) {
        return s.replaceAll("[\\r\\n]+", " ");
    }

}
