package com.quoin.orv.console;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.UnknownHostException;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * {@code serve [--listen ADDRESS:PORT] [--min-interval SECONDS]}: an HTTP
 * endpoint on the JDK's own server, on 127.0.0.1:9851 unless told. It
 * answers GET and HEAD of {@code /metrics} (Prometheus text), {@code /tree.json}
 * (the tree's JSON document) and {@code /healthz}; other paths 404, other
 * methods 405, and a failed walk 503 with its reason in one line. Requests
 * share one walk ({@link SharedWalk}): nothing of a request reaches the
 * library, which is only ever asked to walk the cluster. SIGTERM or SIGINT
 * stops it: the server closes and the commands of a walk under way end.
 */
final class ServeCommand implements Subcommand {
    static final String DEFAULT_LISTEN = "127.0.0.1:9851";
    static final double DEFAULT_MIN_INTERVAL = 5;
    /**
     * Requests handled at the same time. A request waiting for the walk under
     * way holds a thread, so as many requests as this share one walk; more
     * wait for a thread, and then for the walk after it (reused for the
     * minimum interval).
     */
    static final int THREADS = 64;

    @Override
    public String name() { return "serve"; }

    @Override
    public String summary() {
        return "[--listen ADDRESS:PORT] [--min-interval SECONDS]  serve /metrics, /tree.json and /healthz over HTTP";
    }

    @Override
    public int run(List<String> args, PrintStream out) throws InterruptedException {
        String listen = DEFAULT_LISTEN;
        double minInterval = DEFAULT_MIN_INTERVAL;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            switch (word) {
                case "--listen" -> listen = a.value(word);
                case "--min-interval" -> minInterval = a.seconds(word, 0, 86400);
                default -> throw Args.unknown(word);
            }
        }
        InetSocketAddress address = address(listen);
        String cluster = ClusterRoot.name(name());
        if (cluster == null) {
            System.err.println("serve: the library reported no cluster resource");
            return 1;
        }
        HttpServer server;
        try {
            server = HttpServer.create(address, 0);
        } catch (IOException e) {
            System.err.println("serve: cannot listen on " + listen + ": " + e.getMessage());
            return 1;
        }
        SharedWalk walks = new SharedWalk(() -> ClusterSnapshot.walk(cluster), minInterval);
        ExecutorService threads = Executors.newFixedThreadPool(THREADS);
        server.setExecutor(threads);
        server.createContext("/", exchange -> answer(exchange, walks));
        CountDownLatch stopped = new CountDownLatch(1);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            server.stop(0);
            threads.shutdownNow();
            ChildProcesses.end();
            stopped.countDown();
        }));
        server.start();
        InetSocketAddress bound = server.getAddress();
        out.println("serve: listening on http://" + hostPort(bound) + "/ (/metrics, /tree.json, /healthz)");
        out.flush();
        stopped.await();
        return 0;
    }

    /** ADDRESS:PORT, ADDRESS a name, an IPv4 address or [an IPv6 address]. */
    static InetSocketAddress address(String listen) {
        int colon = listen.lastIndexOf(':');
        if (colon <= 0) throw new BadArguments("--listen needs ADDRESS:PORT, not '" + listen + "'");
        String host = listen.substring(0, colon);
        String port = listen.substring(colon + 1);
        if (host.startsWith("[") && host.endsWith("]")) host = host.substring(1, host.length() - 1);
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

    private static void answer(HttpExchange exchange, SharedWalk walks) throws IOException {
        try (exchange) {
            String method = exchange.getRequestMethod();
            String path = exchange.getRequestURI().getPath();
            boolean known = path.equals("/metrics") || path.equals("/tree.json") || path.equals("/healthz");
            if (!known) {
                send(exchange, 404, "text/plain; charset=utf-8", "not found: the paths are /metrics, /tree.json and /healthz\n");
                return;
            }
            if (!method.equals("GET") && !method.equals("HEAD")) {
                exchange.getResponseHeaders().set("Allow", "GET, HEAD");
                send(exchange, 405, "text/plain; charset=utf-8", "method not allowed: GET or HEAD\n");
                return;
            }
            if (path.equals("/healthz")) {
                send(exchange, 200, "text/plain; charset=utf-8", "ok\n");
                return;
            }
            ClusterSnapshot walk;
            try {
                walk = walks.get();
            } catch (RuntimeException e) {
                send(exchange, 503, "text/plain; charset=utf-8", "the walk failed: " + oneLine(String.valueOf(e)) + "\n");
                return;
            }
            String failure = walk.failure();
            if (failure != null) {
                send(exchange, 503, "text/plain; charset=utf-8", "the walk failed: " + oneLine(failure) + "\n");
            } else if (path.equals("/metrics")) {
                send(exchange, 200, MetricsText.CONTENT_TYPE, MetricsText.of(walk));
            } else {
                StringBuilder doc = new StringBuilder();
                JsonTree.write(walk.tree(), new JsonWriter(doc, "  "));
                send(exchange, 200, "application/json", doc.append('\n').toString());
            }
        }
    }

    private static String oneLine(String s) {
        return s.replaceAll("[\\r\\n]+", " ");
    }

    private static void send(HttpExchange exchange, int status, String type, String body) throws IOException {
        byte[] bytes = body.getBytes(StandardCharsets.UTF_8);
        exchange.getResponseHeaders().set("Content-Type", type);
        boolean head = exchange.getRequestMethod().equals("HEAD");
        exchange.sendResponseHeaders(status, head ? -1 : bytes.length);
        if (!head) {
            try (OutputStream o = exchange.getResponseBody()) {
                o.write(bytes);
            }
        }
    }

}
