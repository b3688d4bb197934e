package com.quoin.orv.console.command;

import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.render.ClusterPicture;
import com.quoin.orv.console.render.OutputFile;
import com.quoin.orv.console.walk.ClusterRoot;
import com.quoin.orv.console.walk.WalkedTree;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * {@code svg [--out FILE] [--dot]}: walks the tree as {@code tree} does and
 * draws the cluster ({@link ClusterPicture}) as an SVG file with Graphviz
 * {@code dot} (Debian package graphviz; {@code -Dorvadm.dot=PATH} names
 * another one). dot is started with an argument
 * vector, never through a shell; the DOT text goes to its standard input and
 * the SVG comes back on its standard output. With {@code --dot} the DOT text
 * itself is written, and dot is not needed.
 */
public final class SvgCommand implements Subcommand {
    /** The system property that names Graphviz's layout program, and the program found on PATH without it. */
    static final String DOT_PROPERTY = "orvadm.dot";
    static final String DOT_PROGRAM = "dot";
    static final String DOT_FORMAT = "-Tsvg";
    /** How long dot may take before the picture is given up. */
    static final long DOT_SECONDS = 120;
    /** At most this much of what dot says on standard error is repeated. */
    static final int DOT_MESSAGES = 4096;
    /** A picture this large is not a picture of a cluster: dot is taken to have gone wrong. */
    static final int MAX_SVG = 64 << 20;

    @Override
    public String name() { return "svg"; }

    @Override
    public String summary() { return "[--out FILE] [--dot]  draw the cluster as an SVG picture (Graphviz dot)"; }

    @Override
    public int run(List<String> args, PrintStream out) throws InterruptedException {
        String file = null;
        boolean dotOnly = false;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            switch (word) {
                case "--out" -> file = a.value(word);
                case "--dot" -> dotOnly = true;
                default -> throw Args.unknown(word);
            }
        }
        String cluster = ClusterRoot.name(name());
        if (cluster == null) {
            System.err.println("svg: the library reported no cluster resource");
            return 1;
        }
        WalkedTree tree = WalkedTree.walk(new Ref(ClusterRoot.CLUSTER_TYPE, cluster, cluster), false, Integer.MAX_VALUE);
        byte[] dot = ClusterPicture.dot(tree).getBytes(StandardCharsets.US_ASCII);
        if (dotOnly) return OutputFile.write(name(), file, dot, out);
        byte[] svg = render(dot);
        return svg == null ? 1 : OutputFile.write(name(), file, svg, out);
    }

    /** Runs dot on the DOT text; the SVG, or null after saying on standard error why there is none. */
    static byte[] render(byte[] dot) throws InterruptedException {
        String program = System.getProperty(DOT_PROPERTY, DOT_PROGRAM);
        Process p;
        try {
            p = new ProcessBuilder(program, DOT_FORMAT).start();
        } catch (IOException e) {
            System.err.println("svg: cannot run " + program + " (" + e.getMessage() + "); install Graphviz "
                    + "(Debian package graphviz), or write the DOT text with --dot");
            return null;
        }
        ByteArrayOutputStream messages = new ByteArrayOutputStream();
        ByteArrayOutputStream picture = new ByteArrayOutputStream();
        Thread feed = new Thread(() -> {
            try (OutputStream in = p.getOutputStream()) {
                in.write(dot);
            } catch (IOException e) {
                // dot ended before it read everything: its status and messages say why.
            }
        });
        Thread output = new Thread(() -> drain(p.getInputStream(), picture, MAX_SVG));
        Thread errors = new Thread(() -> drain(p.getErrorStream(), messages, DOT_MESSAGES));
        feed.start();
        output.start();
        errors.start();
        boolean ended = p.waitFor(DOT_SECONDS, TimeUnit.SECONDS);
        if (!ended) {
            p.destroyForcibly();
            p.waitFor();
        }
        feed.join();
        output.join();
        errors.join();
        byte[] svg = picture.toByteArray();
        String said = messages.toString(StandardCharsets.UTF_8).strip();
        if (!ended || p.exitValue() != 0) {
            System.err.println("svg: " + program + (ended ? " failed (status " + p.exitValue() + ")"
                    : " did not end within " + DOT_SECONDS + " seconds") + (said.isEmpty() ? "" : ": " + said));
            return null;
        }
        if (svg.length == 0 || svg.length >= MAX_SVG || !new String(svg, StandardCharsets.ISO_8859_1).contains("<svg")) {
            System.err.println("svg: " + program + (svg.length >= MAX_SVG ? " wrote more than " + MAX_SVG + " bytes"
                    : " wrote no SVG picture") + (said.isEmpty() ? "" : ": " + said));
            return null;
        }
        if (!said.isEmpty()) System.err.println("svg: " + program + ": " + said);
        return svg;
    }

    /** Reads the stream to its end, keeping its first {@code keep} bytes. */
    private static void drain(InputStream in, ByteArrayOutputStream kept, int keep) {
        byte[] buf = new byte[8192];
        try (in) {
            for (int n; (n = in.read(buf)) > 0; ) {
                int room = keep - kept.size();
                if (room > 0) kept.write(buf, 0, Math.min(room, n));
            }
        } catch (IOException e) {
            // The pipe broke: what was read so far is kept, dot's status tells the rest.
        }
    }
}
