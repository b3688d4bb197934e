package com.quoin.orv.console.serve;

import java.io.IOException;
import java.net.InetSocketAddress;
import java.net.StandardSocketOptions;
import java.nio.ByteBuffer;
import java.nio.channels.SelectionKey;
import java.nio.channels.Selector;
import java.nio.channels.ServerSocketChannel;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * A small HTTP/1.1 server on one thread and one selector, for answers that
 * are ready at once. No connection holds a thread: a request's head is read
 * as its bytes come, within {@link #HEAD_SECONDS} and {@link #HEAD_LIMIT}
 * bytes, and the answer is written as the client takes it, within
 * {@link #SEND_SECONDS}; a connection past its time is closed. So clients
 * that send part of a request and wait delay no one else. Each answer
 * closes its connection. At most {@link #MAX_CONNECTIONS} are open; a new
 * one beyond that closes the one whose time runs out first.
 */
public final class HttpEndpoint implements AutoCloseable {
    static final int HEAD_LIMIT = 8192;
    static final long HEAD_SECONDS = 5;
    static final long SEND_SECONDS = 10;
    static final int MAX_CONNECTIONS = 256;

    /** An answer: status, content type, body, and extra header lines (name, value). */
    public record Answer(int status, String type, byte[] body, Map<String, String> headers) {
        public static Answer text(int status, String body) {
            return new Answer(status, "text/plain; charset=utf-8", body.getBytes(StandardCharsets.UTF_8), Map.of());
        }
    }

    /** Answers one request at once, on the server's thread; the path is the request target without its query. */
    public interface Handler {
        Answer answer(String method, String path);
    }

    private static final Map<Integer, String> REASONS = Map.of(200, "OK", 400, "Bad Request", 404, "Not Found",
            405, "Method Not Allowed", 431, "Request Header Fields Too Large", 503, "Service Unavailable");

    private final Selector selector;
    private final ServerSocketChannel listener;
    private final Handler handler;
    private volatile boolean closed;

    /** One open connection: the head read so far, then the answer left to write, and its deadline. */
    private static final class Conn {
        final SocketChannel channel;
        final ByteBuffer head = ByteBuffer.allocate(HEAD_LIMIT);
        ByteBuffer answer;
        long deadline;

        Conn(SocketChannel channel, long deadline) {
            this.channel = channel;
            this.deadline = deadline;
        }
    }

    public HttpEndpoint(InetSocketAddress address, Handler handler) throws IOException {
        this.handler = handler;
        selector = Selector.open();
        listener = ServerSocketChannel.open();
        try {
            listener.setOption(StandardSocketOptions.SO_REUSEADDR, true);
            listener.bind(address, 128);
            listener.configureBlocking(false);
            listener.register(selector, SelectionKey.OP_ACCEPT);
        } catch (IOException e) {
            listener.close();
            selector.close();
            throw e;
        }
    }

    public InetSocketAddress address() throws IOException { return (InetSocketAddress) listener.getLocalAddress(); }

    /** Serves until {@link #close}. */
    public void run() throws IOException {
        try {
            while (!closed) {
                long now = System.nanoTime();
                long next = now + TimeUnit.SECONDS.toNanos(1);
                for (SelectionKey k : List.copyOf(selector.keys())) {
                    if (!(k.attachment() instanceof Conn c)) continue;
                    if (c.deadline - now <= 0) drop(k);
                    else if (c.deadline - next < 0) next = c.deadline;
                }
                selector.select(Math.max(1, TimeUnit.NANOSECONDS.toMillis(next - now)));
                for (SelectionKey k : List.copyOf(selector.selectedKeys())) {
                    selector.selectedKeys().remove(k);
                    if (!k.isValid()) continue;
                    if (k.isAcceptable()) accept();
                    else if (k.isReadable()) read(k);
                    else if (k.isWritable()) write(k);
                }
            }
        } finally {
            for (SelectionKey k : List.copyOf(selector.keys())) drop(k);
            selector.close();
        }
    }

    private void accept() throws IOException {
        SocketChannel ch = listener.accept();
        if (ch == null) return;
        List<SelectionKey> open = new ArrayList<>();
        for (SelectionKey k : selector.keys()) if (k.attachment() instanceof Conn) open.add(k);
        if (open.size() >= MAX_CONNECTIONS) {
            SelectionKey first = open.get(0);
            for (SelectionKey k : open)
                if (((Conn) k.attachment()).deadline - ((Conn) first.attachment()).deadline < 0) first = k;
            drop(first);
        }
        ch.configureBlocking(false);
        ch.register(selector, SelectionKey.OP_READ,
                new Conn(ch, System.nanoTime() + TimeUnit.SECONDS.toNanos(HEAD_SECONDS)));
    }

    private void read(SelectionKey k) {
        Conn c = (Conn) k.attachment();
        try {
            int n = c.channel.read(c.head);
            if (n < 0) {
                drop(k);
                return;
            }
            Answer a = answerTo(c.head);
            if (a == null) return;
            c.answer = ByteBuffer.wrap(bytes(a, requestMethod(c.head)));
            c.deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(SEND_SECONDS);
            k.interestOps(SelectionKey.OP_WRITE);
            write(k);
        } catch (IOException e) {
            drop(k);
        }
    }

    private void write(SelectionKey k) {
        Conn c = (Conn) k.attachment();
        try {
            c.channel.write(c.answer);
            if (!c.answer.hasRemaining()) {
                c.channel.shutdownOutput();
                drop(k);
            }
        } catch (IOException e) {
            drop(k);
        }
    }

    private static void drop(SelectionKey k) {
        k.cancel();
        try {
            k.channel().close();
        } catch (IOException e) {
            // gone either way
        }
    }

    /** The answer once the head is whole (or cannot be), else null to read on. */
    private Answer answerTo(ByteBuffer head) {
        String text = new String(head.array(), 0, head.position(), StandardCharsets.ISO_8859_1);
        int end = text.indexOf("\r\n\r\n");
        if (end < 0) end = text.indexOf("\n\n");
        if (end < 0) {
            if (head.hasRemaining()) return null;
            return Answer.text(431, "the request head is longer than " + HEAD_LIMIT + " bytes\n");
        }
        int eol = text.indexOf('\n');
        String line = text.substring(0, eol).replaceFirst("\r$", "");
        String[] words = line.split(" ", -1);
        if (words.length != 3 || !words[0].matches("[A-Z]{1,16}") || !words[1].startsWith("/")
                || !words[2].matches("HTTP/1\\.[01]"))
            return Answer.text(400, "bad request line\n");
        String path = words[1].replaceFirst("[?#].*", "");
        return handler.answer(words[0], path);
    }

    private static String requestMethod(ByteBuffer head) {
        String text = new String(head.array(), 0, Math.min(head.position(), 16), StandardCharsets.ISO_8859_1);
        int sp = text.indexOf(' ');
        return sp < 0 ? "" : text.substring(0, sp);
    }

    /** The answer as sent: status line, headers, and the body unless the request was HEAD. */
    private static byte[] bytes(Answer a, String method) {
        StringBuilder h = new StringBuilder("HTTP/1.1 ").append(a.status()).append(' ')
                .append(REASONS.getOrDefault(a.status(), "Status")).append("\r\n");
        h.append("Content-Type: ").append(a.type()).append("\r\n");
        h.append("Content-Length: ").append(a.body().length).append("\r\n");
        a.headers().forEach((n, v) -> h.append(n).append(": ").append(v).append("\r\n"));
        h.append("Connection: close\r\n\r\n");
        byte[] head = h.toString().getBytes(StandardCharsets.ISO_8859_1);
        if (method.equals("HEAD")) return head;
        byte[] out = new byte[head.length + a.body().length];
        System.arraycopy(head, 0, out, 0, head.length);
        System.arraycopy(a.body(), 0, out, head.length, a.body().length);
        return out;
    }

    /** Makes {@link #run} close every connection and the listener, and return. */
    @Override
    public void close() {
        closed = true;
        selector.wakeup();
    }
}
