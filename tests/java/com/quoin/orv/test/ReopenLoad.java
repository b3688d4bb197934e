package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The event monitor's restart under load: a reader thread blocks in
 * readSyslog while the main thread calls openSyslog again and again and a
 * third thread keeps logging. After each open a batch is logged, and every
 * entry of it must arrive exactly once, in order, on the new source; the
 * flowing entries may be passed over by an open (they were logged before
 * it) but never arrive twice or out of order; readSyslog never fails.
 */
public final class ReopenLoad {
    private static final Pattern LOAD = Pattern.compile("orvload (flow (\\d+)|batch (\\d+) (\\d+)|stop)$");
    private static final int BATCH = 20;

    private final SyslogManager manager;
    private final Path device;
    private final String openLine;
    private final List<String> texts = new CopyOnWriteArrayList<>();
    private final AtomicInteger failures = new AtomicInteger();
    private final List<String> badCalls = new CopyOnWriteArrayList<>();
    private Process sender;
    private OutputStream senderIn;

    /** device: where the datagrams are sent; openLine: what each openSyslog prints. */
    public ReopenLoad(SyslogManager manager, Path device, String openLine) {
        this.manager = manager;
        this.device = device;
        this.openLine = openLine;
    }

    /** One datagram "<14>orvload ..." per line, to the device; a send that fails is dropped. */
    private void startSender() throws IOException {
        sender = new ProcessBuilder("python3", "-c",
                "import socket,sys\n"
                        + "s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)\n"
                        + "for line in sys.stdin.buffer:\n"
                        + "    try:\n"
                        + "        s.sendto(b'<14>orvload ' + line.rstrip(b'\\n'), sys.argv[1])\n"
                        + "    except OSError as e:\n"
                        + "        if not line.startswith(b'flow'): print('lost', line, e, file=sys.stderr, flush=True)\n",
                device.toString()).redirectOutput(ProcessBuilder.Redirect.INHERIT)
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        senderIn = sender.getOutputStream();
    }

    private synchronized void send(String line) {
        try {
            senderIn.write((line + "\n").getBytes(StandardCharsets.US_ASCII));
            senderIn.flush();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    private boolean seen(String text) {
        for (int i = texts.size() - 1; i >= 0; i--)
            if (texts.get(i).endsWith(text)) return true;
        return false;
    }

    /** Runs `reopens` opens; afterEachOpen checks what must hold once an open has returned. */
    public void run(int reopens, Runnable afterEachOpen) throws Exception {
        startSender();
        AtomicBoolean flowing = new AtomicBoolean(true);
        Thread reader = new Thread(() -> {
            for (;;) {
                SyslogEvent e = new SyslogEvent();
                if (manager.readSyslog(e) != 0) {
                    if (failures.incrementAndGet() > 1000) return;
                    continue;
                }
                if (!LOAD.matcher(e.text).find()) continue;  // the journal's own entries
                List<String> expected = List.of("setFacility(2)", "setPriority(4)", "setText(" + e.text + ")");
                if (!e.calls().equals(expected)) badCalls.add(e.calls().toString());
                texts.add(e.text);
                if (e.text.endsWith("orvload stop")) return;
            }
        }, "readSyslog");
        reader.setDaemon(true);  // a reader left blocked by a failure does not hold the JVM
        reader.start();
        Thread flow = new Thread(() -> {
            for (int n = 0; flowing.get(); n++) {
                send("flow " + n);
                try {
                    Thread.sleep(0, 200_000);
                } catch (InterruptedException e) {
                    return;
                }
            }
        }, "flow");
        flow.setDaemon(true);
        flow.start();
        boolean delivered = false;
        try {
            for (int k = 0; k < reopens; k++) {
                String out = TestEnv.captureStdout(() -> assertEquals(0, manager.openSyslog()));
                assertEquals(openLine, out);
                afterEachOpen.run();
                for (int i = 0; i < BATCH; i++) send("batch " + k + " " + i);
                long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
                while (!seen("orvload batch " + k + " " + (BATCH - 1))) {
                    if (System.nanoTime() > deadline || !reader.isAlive())
                        fail("batch " + k + " did not arrive after open " + k + "; readSyslog failed "
                                + failures.get() + " times; last texts "
                                + texts.subList(Math.max(0, texts.size() - 5), texts.size()));
                    Thread.sleep(1);
                }
            }
            delivered = true;
        } finally {
            flowing.set(false);
            // After a failure the sender may hang in a send nobody takes.
            if (!delivered) sender.destroyForcibly().waitFor();
            flow.join(TimeUnit.SECONDS.toMillis(10));
            if (delivered) send("stop");
            reader.join(TimeUnit.SECONDS.toMillis(10));
            try {
                senderIn.close();
            } catch (IOException ignored) {
                // the sender was ended above
            }
            if (!sender.waitFor(10, TimeUnit.SECONDS)) sender.destroyForcibly().waitFor();
        }
        assertTrue(!reader.isAlive(), "the reader did not take the last message");
        check(reopens);
    }

    private void check(int reopens) {
        assertEquals(0, failures.get(), "readSyslog answered -1");
        assertEquals(List.of(), badCalls);
        List<List<Integer>> batches = new ArrayList<>();
        for (int k = 0; k < reopens; k++) batches.add(new ArrayList<>());
        long lastFlow = -1;
        int stops = 0;
        for (String t : texts) {
            Matcher m = LOAD.matcher(t);
            assertTrue(m.find(), t);
            if (m.group(2) != null) {
                long n = Long.parseLong(m.group(2));
                assertTrue(n > lastFlow, "flow " + n + " after flow " + lastFlow + ": twice or out of order");
                lastFlow = n;
            } else if (m.group(3) != null) {
                batches.get(Integer.parseInt(m.group(3))).add(Integer.parseInt(m.group(4)));
            } else {
                stops++;
            }
        }
        List<Integer> whole = new ArrayList<>();
        for (int i = 0; i < BATCH; i++) whole.add(i);
        for (int k = 0; k < reopens; k++) assertEquals(whole, batches.get(k), "batch " + k);
        assertEquals(1, stops);
        assertTrue(lastFlow > 0, "no flowing entry arrived");
    }
}
