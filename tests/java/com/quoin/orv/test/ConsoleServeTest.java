package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.ServerSocket;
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
 * prometheus) scrapes it every second and its HTTP API answers the native
 * states; concurrent requests share one walk, counted in the fake commands'
 * call log; wrong paths, methods and a failed walk get their status. Every
 * server listens on 127.0.0.1 only and is stopped by the test.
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
                throw new AssertionError("serve said " + first + "\n" + Files.readString(err));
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
            String e = Files.readString(err) + out;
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

    /** Fake command runs of one walk, as a walk in this JVM makes them. */
    static int callsOfOneWalk(SimCluster sim) {
        sim.clearCalls();
        Exposition.nativeSeries(sim, "simcluster");
        int n = sim.commandLog().size();
        assertTrue(n > 0);
        return n;
    }

    static List<HttpResponse<String>> burst(Server s, int n) {
        List<CompletableFuture<HttpResponse<String>>> all = new ArrayList<>();
        for (int i = 0; i < n; i++) {
            all.add(HTTP.sendAsync(HttpRequest.newBuilder(URI.create("http://127.0.0.1:" + s.port + "/metrics"))
                    .timeout(Duration.ofSeconds(DEADLINE_SECONDS)).build(), HttpResponse.BodyHandlers.ofString()));
        }
        return all.stream().map(CompletableFuture::join).toList();
    }

    @Test
    void concurrentRequestsShareOneWalkAndAFreshWalkIsReused() throws Exception {
        SimCluster sim = small();
        int walk = callsOfOneWalk(sim);
        // No reuse: a burst that comes during one walk still starts only that walk; the request after it, one more.
        try (Server s = new Server(sim, "--min-interval", "0")) {
            sim.clearCalls();
            List<HttpResponse<String>> answers = burst(s, 20);
            for (HttpResponse<String> a : answers) {
                assertEquals(200, a.statusCode(), a.body());
                assertEquals(answers.get(0).body(), a.body());
            }
            assertEquals(walk, sim.commandLog().size(), "calls of the burst");
            assertEquals(200, s.request("GET", "/metrics").statusCode());
            assertEquals(2 * walk, sim.commandLog().size(), "calls of the burst and one request after it");

            // Paths, methods and a failed walk; the query string reaches nothing.
            Map<String, Integer> statuses = new LinkedHashMap<>();
            for (String[] r : new String[][] {{"GET", "/healthz"}, {"HEAD", "/metrics"}, {"GET", "/tree.json?x=$(id)"},
                    {"GET", "/"}, {"GET", "/metrics/x"}, {"POST", "/metrics"}, {"DELETE", "/tree.json"}})
                statuses.put(r[0] + " " + r[1], s.request(r[0], r[1]).statusCode());
            assertEquals(Map.of("GET /healthz", 200, "HEAD /metrics", 200, "GET /tree.json?x=$(id)", 200, "GET /", 404,
                    "GET /metrics/x", 404, "POST /metrics", 405, "DELETE /tree.json", 405), statuses);
            assertTrue(s.request("GET", "/tree.json").body().contains("\"name\": \"simcluster\""));
            Files.move(sim.root().resolve("etc/opt/QTRXcluster/conf/simcluster.cdb"), sim.root().resolve("moved.cdb"));
            HttpResponse<String> failed = s.request("GET", "/metrics");
            assertEquals(503, failed.statusCode());
            assertTrue(failed.body().matches("the walk failed: [^\n]+\n"), failed.body());
            Files.move(sim.root().resolve("moved.cdb"), sim.root().resolve("etc/opt/QTRXcluster/conf/simcluster.cdb"));
            s.stop();
        }
        // Reuse: within the minimum interval, later requests get the walk already made.
        try (Server s = new Server(sim, "--min-interval", "600")) {
            sim.clearCalls();
            burst(s, 10);
            burst(s, 10);
            assertEquals(walk, sim.commandLog().size(), "calls of two bursts within the interval");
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

    /** The scrape configuration the README shows, pointed at the port. */
    static String scrapeConfig(int port) {
        return "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                + "scrape_configs:\n  - job_name: orvadm\n    static_configs:\n      - targets: ['127.0.0.1:" + port + "']\n";
    }

    /** An instant query through Prometheus's HTTP API: each series' type and name labels and its value. */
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
            out.put(Map.of("type", (String) metric.get("type"), "name", (String) metric.get("name")),
                    Double.parseDouble((String) value.get(1)));
        }
        return out;
    }
}
