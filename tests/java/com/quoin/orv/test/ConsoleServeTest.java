package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.URI;
import java.net.URLEncoder;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/**
 * {@code console serve}: a real Prometheus server (Debian package
 * prometheus) scrapes it and its HTTP API answers the native states, and
 * over two minutes of scrapes, while this node joins and another leaves,
 * every scrape succeeds; requests read the walks the server makes on its own
 * and start none (the fake commands' call log proves it); silent clients do
 * not stop it answering; wrong paths, methods and a failed walk get their
 * status. Every server listens on 127.0.0.1 only and is stopped by the test.
 */
class ConsoleServeTest {
    static final long DEADLINE_SECONDS = 120;
    static final HttpClient HTTP = HttpClient.newBuilder().connectTimeout(Duration.ofSeconds(10)).build();

    /** A console serve on an ephemeral port of 127.0.0.1; the port is read from its first line. */
    static final class Server implements AutoCloseable {
        final Process process;
        final int port;
        final Path err;
        final StringBuffer out = new StringBuffer();

        Server(SimCluster sim, String... args) throws IOException {
            List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Xcheck:jni", "-cp", Path.of(TestEnv.buildDir(), "java", "classes").toString(),
                    "-Dorvadm.library=" + System.getProperty("orvadm.library"), "com.quoin.orv.console.Console",
                    "serve", "--listen", "127.0.0.1:0"));
            cmd.addAll(List.of(args));
            err = Files.createTempFile("orvadm-serve", ".err");
            ProcessBuilder pb = new ProcessBuilder(cmd).redirectError(err.toFile());
            pb.environment().put("ORVADM_ROOT", sim.root().toString());
            pb.environment().put("PATH", sim.root().resolve("sim/bin") + ":" + System.getenv("PATH"));
            process = pb.start();
            BufferedReader r = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
            String first = r.readLine();
            if (first == null || !first.matches("serve: listening on http://127\\.0\\.0\\.1:\\d+/ .*"))
                throw new AssertionError("serve said " + first + "\n" + new String(Files.readAllBytes(err), java.nio.charset.StandardCharsets.UTF_8));
            port = Integer.parseInt(first.replaceAll(".*127\\.0\\.0\\.1:(\\d+)/.*", "$1"));
            Thread drain = new Thread(() -> {
                try {
                    for (String line; (line = r.readLine()) != null; ) out.append(line).append('\n');
                } catch (IOException e) {
                    // ended
                }
            });
            drain.setDaemon(true);
            drain.start();
        }

        HttpResponse<String> request(String method, String path) throws Exception {
            return HTTP.send(HttpRequest.newBuilder(URI.create("http://127.0.0.1:" + port + path))
                    .method(method, HttpRequest.BodyPublishers.noBody()).timeout(Duration.ofSeconds(DEADLINE_SECONDS)).build(),
                    HttpResponse.BodyHandlers.ofString());
        }

        /** Stops it with SIGTERM, as a service manager does; it must end by itself. */
        void stop() throws Exception {
            process.destroy();
            assertTrue(process.waitFor(30, TimeUnit.SECONDS), "serve did not stop on SIGTERM");
            String e = new String(Files.readAllBytes(err), java.nio.charset.StandardCharsets.UTF_8) + out;
            assertFalse(e.contains("WARNING") || e.contains("Exception"), e);
        }

        @Override
        public void close() throws IOException {
            process.destroyForcibly();
            Files.deleteIfExists(err);
        }
    }

    static SimCluster small() {
        return SimCluster.generate("--nodes", "2", "--no-switches", "--lhost", "lh1:0,1", "--lh-master", "lh1=@local");
    }

    static List<HttpResponse<String>> burst(Server s, int n, String path) {
        List<CompletableFuture<HttpResponse<String>>> all = new ArrayList<>();
        for (int i = 0; i < n; i++) {
            all.add(HTTP.sendAsync(HttpRequest.newBuilder(URI.create("http://127.0.0.1:" + s.port + path))
                    .timeout(Duration.ofSeconds(DEADLINE_SECONDS)).build(), HttpResponse.BodyHandlers.ofString()));
        }
        return all.stream().map(CompletableFuture::join).toList();
    }

    /** Asks /healthz until its line starts with the text (the walks run on their own). */
    static String awaitHealth(Server s, String start) throws Exception {
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(DEADLINE_SECONDS);
        String said = null;
        while (System.nanoTime() < end) {
            said = s.request("GET", "/healthz").body();
            if (said.startsWith(start)) return said;
            Thread.sleep(100);
        }
        throw new AssertionError("/healthz kept saying " + said + ", not " + start);
    }

    static Map<Map<String, String>, Double> series(Server s, String metric) throws Exception {
        HttpResponse<String> r = s.request("GET", "/metrics");
        assertEquals(200, r.statusCode(), r.body());
        return Exposition.of(Exposition.parse(r.body()), metric);
    }

    /**
     * While this node is not a member (the library waits a minute between
     * checks), serve answers at once: /metrics says so, /healthz says so,
     * /tree.json has no tree yet; paths and methods get their status.
     * Silent clients, more than the server keeps, that each sent part of a
     * request line, neither stop it answering nor stay open past the head's
     * time; a head longer than the limit is refused.
     */
    @Test
    void answersAtOnceWhileThisNodeIsNotAMemberAndSilentClientsDoNotStopIt() throws Exception {
        SimCluster sim = SimCluster.generate("--nodes", "2", "--no-switches", "--members", "node1");
        try (Server s = new Server(sim)) {
            HttpResponse<String> metrics = s.request("GET", "/metrics");
            assertEquals(200, metrics.statusCode());
            assertEquals("text/plain; version=0.0.4; charset=utf-8", metrics.headers().firstValue("Content-Type").orElse(""));
            List<Exposition.Sample> samples = Exposition.parse(metrics.body());
            assertEquals(List.of("orvadm_build_info", "orvadm_local_node_joined", "orvadm_walk_success",
                    "orvadm_query_failures_total"),
                    samples.stream().map(Exposition.Sample::name).distinct().toList(), metrics.body());
            assertEquals(Map.of(Map.of(), 0.0), Exposition.of(samples, "orvadm_local_node_joined"));
            assertEquals(Map.of(Map.of(), 0.0), Exposition.of(samples, "orvadm_walk_success"));
            ConsoleMetricsTest.assertPromtoolAccepts(metrics.body().getBytes(StandardCharsets.UTF_8));
            String waiting = "waiting: this node is not a cluster member yet\n";
            assertEquals(waiting, s.request("GET", "/healthz").body());
            HttpResponse<String> tree = s.request("GET", "/tree.json");
            assertEquals(List.of(503, waiting), List.of(tree.statusCode(), tree.body()));

            // Paths and methods; the query string reaches nothing.
            Map<String, Integer> statuses = new LinkedHashMap<>();
            for (String[] r : new String[][] {{"GET", "/healthz"}, {"HEAD", "/metrics"}, {"GET", "/metrics?x=$(id)"},
                    {"GET", "/"}, {"GET", "/metrics/x"}, {"POST", "/metrics"}, {"DELETE", "/tree.json"}})
                statuses.put(r[0] + " " + r[1], s.request(r[0], r[1]).statusCode());
            assertEquals(Map.of("GET /healthz", 200, "HEAD /metrics", 200, "GET /metrics?x=$(id)", 200, "GET /", 404,
                    "GET /metrics/x", 404, "POST /metrics", 405, "DELETE /tree.json", 405), statuses);
            assertEquals("GET, HEAD", s.request("POST", "/metrics").headers().firstValue("Allow").orElse(""));
            assertEquals("", s.request("HEAD", "/metrics").body());

            // 300 silent clients, each with part of a request line sent.
            List<Socket> silent = new ArrayList<>();
            try {
                for (int i = 0; i < 300; i++) {
                    Socket c = new Socket(InetAddress.getLoopbackAddress(), s.port);
                    c.getOutputStream().write("GET /metr".getBytes(StandardCharsets.US_ASCII));
                    c.getOutputStream().flush();
                    silent.add(c);
                }
                for (int i = 0; i < 5; i++) {
                    HttpResponse<String> h = s.request("GET", "/healthz");
                    assertEquals(List.of(200, waiting), List.of(h.statusCode(), h.body()));
                    assertEquals(200, s.request("GET", "/metrics").statusCode());
                }
                // A raw request on the same footing as the silent ones is answered whole.
                assertEquals("HTTP/1.1 200 OK", rawRequest(s.port, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n").get(0));
                assertEquals("HTTP/1.1 400 Bad Request", rawRequest(s.port, "GET healthz HTTP/1.1\r\n\r\n").get(0));
                assertEquals("HTTP/1.1 431 Request Header Fields Too Large",
                        rawRequest(s.port, "GET /healthz HTTP/1.1\r\nX: " + "a".repeat(9000) + "\r\n\r\n").get(0));
                // Each silent client is closed by the server, none answered: its head took too long.
                for (Socket c : silent) {
                    c.setSoTimeout((int) TimeUnit.SECONDS.toMillis(DEADLINE_SECONDS));
                    int got;
                    try {
                        got = c.getInputStream().read();
                    } catch (java.net.SocketException reset) {
                        got = -1;
                    }
                    assertEquals(-1, got, "a silent client got an answer or was never closed");
                }
            } finally {
                for (Socket c : silent) c.close();
            }
            assertEquals(waiting, s.request("GET", "/healthz").body());
            s.stop();
        }
    }

    /** Sends the bytes on a connection of its own and reads the answer's lines to its end. */
    static List<String> rawRequest(int port, String request) throws IOException {
        try (Socket c = new Socket(InetAddress.getLoopbackAddress(), port)) {
            c.setSoTimeout((int) TimeUnit.SECONDS.toMillis(DEADLINE_SECONDS));
            c.getOutputStream().write(request.getBytes(StandardCharsets.US_ASCII));
            c.getOutputStream().flush();
            String all = new String(c.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            return List.of(all.split("\r\n", -1));
        }
    }

    /**
     * Requests read the walks the server makes on its own and start none; the
     * series hold the native answers; a failed walk is exported as that (its
     * series out, the time of the last success kept), and a primary that
     * moves is counted.
     */
    @Test
    void requestsReadTheBackgroundWalksAndAFailedWalkIsExportedAsThat() throws Exception {
        SimCluster sim = small();
        Map<String, Map<Map<String, String>, Double>> expected = Exposition.nativeSeries(sim, "simcluster");
        try (Server s = new Server(sim, "--every", "600")) {
            awaitHealth(s, "ok");
            sim.clearCalls();
            List<HttpResponse<String>> answers = burst(s, 20, "/metrics");
            for (HttpResponse<String> a : answers) {
                assertEquals(200, a.statusCode(), a.body());
                assertEquals(answers.get(0).body(), a.body());
            }
            for (HttpResponse<String> a : burst(s, 5, "/tree.json")) {
                assertEquals(200, a.statusCode(), a.body());
                assertTrue(a.body().contains("\"name\": \"simcluster\""));
            }
            assertEquals(List.of(), sim.commandLog(), "commands run for the requests");
            List<Exposition.Sample> samples = Exposition.parse(answers.get(0).body());
            for (Map.Entry<String, Map<Map<String, String>, Double>> m : expected.entrySet())
                assertEquals(m.getValue(), Exposition.of(samples, m.getKey()), m.getKey());
            assertEquals(Map.of(Map.of(), 1.0), Exposition.of(samples, "orvadm_walk_success"));
            assertEquals(Map.of(Map.of(), 1.0), Exposition.of(samples, "orvadm_local_node_joined"));
            s.stop();
        }
        try (Server s = new Server(sim, "--every", "0.2")) {
            awaitHealth(s, "ok");
            Path cdb = sim.root().resolve("etc/opt/QTRXcluster/conf/simcluster.cdb");
            Files.move(cdb, sim.root().resolve("moved.cdb"));
            assertEquals("failed: the last walk failed: the library answered no children for the cluster simcluster\n",
                    awaitHealth(s, "failed: "));
            Map<String, List<Exposition.Sample>> byName = new LinkedHashMap<>();
            HttpResponse<String> failed = s.request("GET", "/metrics");
            for (Exposition.Sample x : Exposition.parse(failed.body()))
                byName.computeIfAbsent(x.name(), k -> new ArrayList<>()).add(x);
            assertEquals(200, failed.statusCode());
            assertEquals(0.0, byName.get("orvadm_walk_success").get(0).value());
            assertTrue(byName.get("orvadm_walk_last_success_timestamp_seconds").get(0).value() > 1.7e9, failed.body());
            assertFalse(byName.containsKey("orvadm_resource_state"), failed.body());
            assertEquals(503, s.request("GET", "/tree.json").statusCode());
            Files.move(sim.root().resolve("moved.cdb"), cdb);
            awaitHealth(s, "ok");

            // lh1 moves to node1: one primary change.
            assertEquals(Map.of(Map.of("logical_host", "lh1"), 0.0),
                    series(s, "orvadm_logical_host_primary_changes_total"));
            Path ccd = sim.root().resolve("etc/opt/QTRXcluster/conf/ccd.database");
            String local = sim.localNode();
            WatchFailedQueryTest.replace(ccd, Files.readString(ccd, StandardCharsets.ISO_8859_1)
                    .replace("LOGHOST_CM:lh1:" + local, "LOGHOST_CM:lh1:node1"));
            long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(DEADLINE_SECONDS);
            while (System.nanoTime() < end && series(s, "orvadm_logical_host_primary_changes_total").getOrDefault(
                    Map.of("logical_host", "lh1"), 0.0) == 0.0)
                Thread.sleep(100);
            // Further walks (each asks membview) see node1 as the current primary still: one change.
            sim.clearCalls();
            while (System.nanoTime() < end && sim.calls("membview").size() < 4) Thread.sleep(100);
            assertEquals(Map.of(Map.of("logical_host", "lh1"), 1.0), series(s, "orvadm_logical_host_primary_changes_total"));
            s.stop();
        }
    }

    @Test
    void aPrometheusServerScrapesTheNativeStates() throws Exception {
        SimCluster sim = small();
        Map<Map<String, String>, Double> expected = Exposition.nativeSeries(sim, "simcluster").get("orvadm_resource_state");
        Path work = Files.createTempDirectory("orvadm-prometheus");
        int promPort;
        try (ServerSocket free = new ServerSocket(0, 1, java.net.InetAddress.getLoopbackAddress())) {
            promPort = free.getLocalPort();
        }
        try (Server s = new Server(sim)) {
            Path config = work.resolve("prometheus.yml");
            Files.writeString(config, scrapeConfig(s.port));
            Process prometheus = new ProcessBuilder("prometheus", "--config.file=" + config,
                    "--storage.tsdb.path=" + work.resolve("data"), "--web.listen-address=127.0.0.1:" + promPort)
                    .redirectErrorStream(true).redirectOutput(work.resolve("prometheus.log").toFile()).start();
            try {
                Map<Map<String, String>, Double> scraped = Map.of();
                long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(DEADLINE_SECONDS);
                while (System.nanoTime() < end) {
                    scraped = query(promPort, "orvadm_resource_state");
                    if (!scraped.isEmpty()) break;
                    Thread.sleep(500);
                }
                assertEquals(expected, scraped, Files.readString(work.resolve("prometheus.log")));
            } finally {
                prometheus.destroy();
                if (!prometheus.waitFor(30, TimeUnit.SECONDS)) prometheus.destroyForcibly().waitFor();
            }
            s.stop();
        }
    }

    /**
     * Prometheus scrapes every 5 s for two minutes: while this node is not a
     * member (the library checks once a minute), when it joins and the first
     * walk runs, and while the other node leaves, every scrape succeeds and
     * none takes a second; a log message is counted as its event.
     */
    @Test
    void everyScrapeSucceedsForTwoMinutesWhileThisNodeJoinsAndAnotherLeaves() throws Exception {
        SimCluster sim = SimCluster.generate("--nodes", "2", "--no-switches", "--members", "node1");
        String local = sim.localNode();
        sim.write(SyslogConsoleTest.MAP_PATH, ConsoleWatchTest.MAP);
        sim.write("dev/.keep", "");  // the directory of the log socket
        Path work = Files.createTempDirectory("orvadm-prometheus");
        int promPort;
        try (ServerSocket free = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
            promPort = free.getLocalPort();
        }
        try (Server s = new Server(sim, "--every", "5")) {
            Path config = work.resolve("prometheus.yml");
            Files.writeString(config, "global:\n  scrape_interval: 5s\n  scrape_timeout: 5s\n"
                    + "scrape_configs:\n  - job_name: orvadm\n    static_configs:\n      - targets: ['127.0.0.1:" + s.port + "']\n");
            Process prometheus = new ProcessBuilder("prometheus", "--config.file=" + config,
                    "--storage.tsdb.path=" + work.resolve("data"), "--web.listen-address=127.0.0.1:" + promPort)
                    .redirectErrorStream(true).redirectOutput(work.resolve("prometheus.log").toFile()).start();
            long start = System.nanoTime();
            try {
                // Prometheus has seen this node not joined, and the library's first check is over
                // (its two membview runs, with time to end): the node joins and the next check sees it.
                long wait = System.nanoTime() + TimeUnit.SECONDS.toNanos(DEADLINE_SECONDS);
                while (System.nanoTime() < wait && (sim.calls("membview").size() < 2
                        || !Map.of(Map.of(), 0.0).equals(query(promPort, "orvadm_local_node_joined"))))
                    Thread.sleep(200);
                Thread.sleep(1000);
                assertEquals("waiting: this node is not a cluster member yet\n", s.request("GET", "/healthz").body());
                String both = "membership: 0 1\ninterconnect0: up\ninterconnect1: up\n";
                for (String n : List.of(local, "node1")) sim.nodeOutput(n, "membview.out", both);
                awaitHealth(s, "ok");
                SyslogTestSupport.run(List.of("logger", "-u", sim.root().resolve("dev/log").toString(), "-t", "vlkd",
                        "ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node1"), new byte[0]);
                // Prometheus has scraped a walk with node1 a member; then node1 leaves.
                while (System.nanoTime() < wait && !Map.of(Map.of("node", "node1"), 1.0).equals(
                        query(promPort, "orvadm_node_member{node=\"node1\"}")))
                    Thread.sleep(200);
                for (String n : List.of(local, "node1"))
                    sim.nodeOutput(n, "membview.out", "membership: 0\ninterconnect0: up\ninterconnect1: up\n");
                long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(DEADLINE_SECONDS);
                while (System.nanoTime() < end && series(s, "orvadm_node_member").get(Map.of("node", "node1")) != 0.0)
                    Thread.sleep(200);
                long left = start + TimeUnit.SECONDS.toNanos(125) - System.nanoTime();
                if (left > 0) Thread.sleep(TimeUnit.NANOSECONDS.toMillis(left));

                String log = work.resolve("prometheus.log").toString();
                Map<Map<String, String>, Double> scrapes = query(promPort, "count_over_time(up[2m])");
                assertTrue(scrapes.getOrDefault(Map.of(), 0.0) >= 22, scrapes + "\n" + Files.readString(Path.of(log)));
                assertEquals(Map.of(Map.of(), 1.0), query(promPort, "min_over_time(up[2m])"));
                double slowest = query(promPort, "max_over_time(scrape_duration_seconds[2m])").get(Map.of());
                assertTrue(slowest < 1, "slowest scrape " + slowest + " s");
                assertEquals(Map.of(Map.of(), 0.0), query(promPort, "min_over_time(orvadm_local_node_joined[2m])"));
                assertEquals(Map.of(Map.of(), 1.0), query(promPort, "orvadm_local_node_joined"));
                assertEquals(Map.of(Map.of("node", "node1"), 1.0),
                        query(promPort, "max_over_time(orvadm_node_member{node=\"node1\"}[2m])"));
                assertEquals(Map.of(Map.of("node", "node1"), 0.0, Map.of("node", local), 1.0),
                        query(promPort, "orvadm_node_member"));
                assertEquals(Map.of(Map.of("message_id", "QTRXcluster.vlk.vlkd.1001", "priority", "warning/notice"), 1.0),
                        query(promPort, "orvadm_events_total"));
            } finally {
                prometheus.destroy();
                if (!prometheus.waitFor(30, TimeUnit.SECONDS)) prometheus.destroyForcibly().waitFor();
            }
            s.stop();
        }
    }

    /** The scrape configuration docs/metrics.md shows, pointed at the port. */
    static String scrapeConfig(int port) {
        return "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                + "scrape_configs:\n  - job_name: orvadm\n    static_configs:\n      - targets: ['127.0.0.1:" + port + "']\n";
    }

    /** An instant query through Prometheus's HTTP API: each series' labels (but job and instance) and its value. */
    static Map<Map<String, String>, Double> query(int port, String expr) throws Exception {
        HttpResponse<String> r;
        try {
            r = HTTP.send(HttpRequest.newBuilder(URI.create("http://127.0.0.1:" + port + "/api/v1/query?query="
                    + URLEncoder.encode(expr, StandardCharsets.UTF_8))).timeout(Duration.ofSeconds(10)).build(),
                    HttpResponse.BodyHandlers.ofString());
        } catch (IOException e) {
            return Map.of();  // not listening yet
        }
        if (r.statusCode() != 200) return Map.of();
        // The sample times are fractions, which the tests' JSON reader does not take; only the values are compared.
        String body = r.body().replaceAll("\"value\":\\[[0-9.]+,", "\"value\":[0,");
        Map<?, ?> data = (Map<?, ?>) ((Map<?, ?>) Json.parse(body)).get("data");
        Map<Map<String, String>, Double> out = new LinkedHashMap<>();
        for (Object o : (List<?>) data.get("result")) {
            Map<?, ?> series = (Map<?, ?>) o;
            Map<?, ?> metric = (Map<?, ?>) series.get("metric");
            List<?> value = (List<?>) series.get("value");
            Map<String, String> labels = new LinkedHashMap<>();
            metric.forEach((k, v) -> {
                if (!List.of("__name__", "job", "instance").contains(k)) labels.put((String) k, (String) v);
            });
            out.put(labels, Double.parseDouble((String) value.get(1)));
        }
        return out;
    }
}
