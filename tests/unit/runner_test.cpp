/*
 * Runs real commands through the runner and compares what comes back with what a shell gives:
 * output, standard error, wait status, inherited descriptors and environment. The quoting tests
 * feed shell metacharacters through shell_quote, remote_line and remote_copy_line, with small
 * scripts standing in for rsh and rcp, and look for marker files that a word read as code would
 * create. Most tests go through run_text, which joins the captured lines, or run_seen, which also
 * collects standard error. Several change state of the whole process (descriptor 2 or 3, PWD,
 * SIGCHLD, the core limit, the working directory) and put it back before they end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "temp_tree.hpp"

namespace {

// Joins the captured lines into one string; the runner leaves each newline in place, so output
// that spans lines comes back unchanged. A line longer than max is cut, so callers that compare
// long output must raise it. The result is copied out when a pointer is given.
std::string run_text(const std::string &line, std::size_t max = orv::kDefaultLineMax,
                     orv::CommandResult *result = nullptr) {
    std::vector<std::string> lines;
    orv::CommandResult r = orv::run_capture(line, max, lines);
    if (result) *result = r;
    std::string all;
    for (auto &l : lines) all += l;
    return all;
}

TEST(ShellQuote, HostileWordsArriveAsExactlyOneWord) {
    // Each word would change under a shell if left bare: by expansion, splitting, command
    // substitution or quote removal, by reading as an option, or, for the empty word, by
    // vanishing. "plain" is the control.
    const std::string words[] = {
        "plain",
        "it's",
        "$(touch PWNED)",
        "`touch PWNED`",
        "a;touch PWNED",
        "a|touch PWNED",
        "line1\nline2",
        "-n",
        "",
        "'",
        "''\\'",
        "$HOME ${PATH}",
        "a b\tc",
        "*",
        "~root",
        "\\",
        "!x",
        "a&&b>c<d",
        "\xff\xfe\x01",
        "--help=yes",
        "\"dq\"",
    };
    orv::test::TempTree tree;
    const std::string &dir = tree.root();
    // The line prints the argument count, a bar and the first argument, so splitting and altering
    // both show. For "a b\tc" the output must be "1|a b\tc"; an empty word lost in quoting would
    // give "0|".
    for (const std::string &w : words) {
        // The shell runs in the scratch directory, so a command that the
        // quoting failed to neutralise would leave PWNED there.
        std::string line = "cd " + orv::shell_quote(dir) + " && set -- " + orv::shell_quote(w) +
                           "; printf '%s|' \"$#\"; printf '%s' \"$1\"";
        orv::CommandResult r;
        // A word with a newline arrives as two captured lines, "1|line1\n" and "line2", which
        // run_text joins again before the comparison.
        EXPECT_EQ(run_text(line, 4096, &r), "1|" + w) << "word: " << w;
        EXPECT_TRUE(r.succeeded());
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED"));
}

TEST(ShellQuote, RemoteLineQuotesForBothShells) {
    // The fake remote shell below is what rsh does: it joins its command
    // words and hands them to a shell again.
    orv::test::TempTree tree;
    const std::string &dir = tree.root();
    std::string rsh = dir + "/rsh";
    FILE *f = std::fopen(rsh.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\nhost=$1; shift\nprintf 'host=%s;' \"$host\"\nexec /bin/sh -c \"$*\"\n", f);
    // The script must be closed before it is run: closing flushes the buffered text, and Linux
    // refuses to execute a file that is still open for writing.
    std::fclose(f);
    chmod(rsh.c_str(), 0755);
    std::string hostile = "x;touch " + dir + "/PWNED";
    // Quoted once here for the far shell; remote_line has to quote the whole command again for the
    // local one. With either layer missing, the ';' in the hostile text would end the printf and
    // run touch.
    std::string remote = "printf '%s' " + orv::shell_quote(hostile);
    // (A host that holds more than a plain name never gets this far: see
    // RemoteHost.ARefusedHostIsAnsweredAsAnUnreachableOne.)
    EXPECT_EQ(run_text(orv::remote_line(rsh, "node-b", remote)), "host=node-b;" + hostile);
    EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED2"));
}

// What the caller of the runner sees of one run: the output, what was
// written on standard error, and the status.
struct Seen {
    std::string out, err;
    orv::CommandResult result;
};

// Points descriptor 2 at a temporary file for the length of the run, because the child inherits
// standard error from this process. Messages the runner itself writes to descriptor 2 land there
// too, which lets callers compare them with the shell's own.
Seen run_seen(const std::string &line, orv::Start how) {
    Seen seen;
    char tmpl[] = "/tmp/orvadm-stderr-XXXXXX";
    int fd = ::mkstemp(tmpl);
    // Keeps the real standard error so that it can be put back straight after the run, before any
    // assertion prints to it.
    int saved = ::dup(2);
    ::dup2(fd, 2);
    seen.result = orv::run_lines(
        line, 4096, [&](std::string_view l) { seen.out += l; }, how);
    ::dup2(saved, 2);
    ::close(saved);
    // The stream takes over fd, so the fclose below also closes the descriptor.
    std::FILE *f = ::fdopen(fd, "r");
    // Descriptor 2 was a duplicate of fd and shared its file offset, so the writes left that
    // offset at the end of the file. Without the rewind the loop would read nothing.
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) seen.err.append(buf, n);
    std::fclose(f);
    ::unlink(tmpl);
    return seen;
}

// The environment as a sorted list: the shell hands it on in an order of
// its own.
std::string sorted_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        // A last line without a newline ends at the end of the text; at then becomes size + 1 and
        // the loop stops. "b\na" thus gives "b" and "a", and the result is "a\nb\n".
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (auto &l : lines) out += l + "\n";
    return out;
}

TEST(Runner, ALineOfWordsRunsDirectlyWithWhatTheShellWouldGive) {
    orv::test::TempTree s;
    // The script sends itself the signal named by its argument, so a command that dies by a signal
    // can be had for any signal name or number.
    s.write("sig", "#!/bin/sh\nkill -$1 $$\n", 0755);
    std::string noexec = s.write("noexec", "#!/bin/sh\necho never\n", 0644);
    // Without a "#!" line execve refuses the file with ENOEXEC, and a shell then interprets it
    // itself. The direct start has to end in the same result, with the argument still one word.
    s.write("noshebang", "echo \"from a script: $1\"\n", 0755);
    s.write("a dir", "", 0755);
    std::string q = orv::shell_quote(s.root());
    struct {
        std::string line;
        // A command killed by a signal counts as 128 plus the signal number, as a shell reports
        // it: TERM is 15 and gives 143, signal 34 gives 162. 127 stands for a command that is not
        // found, 126 for one that cannot be executed.
        int code;
    } cases[] = {
        {"/usr/bin/printf '%s|' a 'b c' '' 'it'\\''s' x=1 --", 0},
        {"/usr/bin/printf '%s|' a \"b c\"", 0},  // double quotes: the shell
        {"'/usr/bin/printf' 'line\none\n' 2>/dev/null", 0},
        {"seq 3", 0},  // found on PATH
        {"env", 0},
        {"ls /proc/self/fd", 0},
        {"grep -E '^Sig(Blk|Ign|Pnd)' /proc/self/status", 0},
        {"cat /nonexistent/file", 1},
        {"cat /nonexistent/file 2>/dev/null", 1},
        {"cat /nonexistent/file 2> /dev/null", 1},
        {"/usr/bin/printf hidden >/dev/null", 0},
        {"/usr/bin/printf hidden > /dev/null 2>/dev/null", 0},
        {"no-such-command-here a b", 127},
        {"no-such-command-here 2>/dev/null", 127},
        {"/nonexistent/command", 127},
        {q + "/noexec", 126},
        {q + "/noshebang 'one two'", 0},
        {q + "/sig TERM", 143},
        {q + "/sig TERM 2>/dev/null", 143},
        {q + "/sig KILL >/dev/null", 137},
        {q + "/sig USR1", 138},
        {q + "/sig INT", 130},
        {q + "/sig PIPE", 141},
        {q + "/sig 34", 162},  // the real-time signals, which have no description
        {q + "/sig 40", 168},
        {"exit 3", 3},                                 // the shell's own
        {"echo -e 'a\\tb\\nc'", 0},                    // a builtin: the shell's echo, not /bin/echo
        {"/usr/bin/printf '%s|' /proc/self/sta?", 0},  // patterns: the shell expands them
        {"/usr/bin/printf '%s|' /proc/self/sta*", 0},
        {"X=1 env", 0},
        {"/usr/bin/printf a | tr a b", 0},
    };
    for (auto &c : cases) {
        Seen direct = run_seen(c.line, orv::Start::automatic);
        Seen shell = run_seen(c.line, orv::Start::shell);
        // Lines that run env print variables in an order that may differ between the two starts,
        // so their output is compared sorted. Other output must match byte for byte.
        bool env = c.line.find("env") != std::string::npos;
        EXPECT_EQ(env ? sorted_lines(direct.out) : direct.out, env ? sorted_lines(shell.out) : shell.out) << c.line;
        EXPECT_EQ(direct.err, shell.err) << c.line;
        EXPECT_TRUE(direct.result.started && shell.result.started) << c.line;
        // Compares the raw status, not just the code: a directly started child that dies by TERM
        // must be reported as an exit with 143, because that is what the shell's own status says.
        EXPECT_EQ(direct.result.wait_status, shell.result.wait_status) << c.line;
        EXPECT_EQ(direct.result.exit_code(), c.code) << c.line;
    }
    // The messages are the shell's own.
    EXPECT_EQ(run_seen("no-such-command-here", orv::Start::automatic).err, "sh: 1: no-such-command-here: not found\n");
    EXPECT_EQ(run_seen(q + "/sig TERM", orv::Start::automatic).err, "Terminated\n");
    // The message shows the path without the quotes the line carried, so the direct start must
    // report the word after quote removal. The "sh: 1:" prefix is dash's form of the message.
    EXPECT_EQ(run_seen(q + "/noexec", orv::Start::automatic).err, "sh: 1: " + noexec + ": Permission denied\n");
}

TEST(Runner, OnlyALineOfWordsStartsWithoutTheShell) {
    // The probe prints its parent: this process when started directly.
    const std::string probe = "cut -d' ' -f4 /proc/self/stat";
    const std::string self = std::to_string(::getpid()) + "\n";
    struct {
        // Extra operands such as "~" or "sta?" would, if passed on literally, merely make cut
        // complain on standard error. Its output would still name this process, so a wrongly
        // direct start shows up.
        std::string line;
        bool direct;
    } cases[] = {
        {probe, true},
        {probe + " 2>/dev/null", true},
        {probe + "\t2> /dev/null", true},
        {"/usr/bin/" + probe, true},
        {"'cut' '-d'' ' '-f'4 /proc/self/stat", true},
        {"X=1 " + probe, false},
        {probe + " | cat", false},
        {probe + "; :", false},
        {probe + " 2>&1", false},
        {probe + " 2>/dev/null 2>/dev/null", false},
        {probe + " 2>/dev/null /proc/self/stat", false},
        {probe + " >/dev/nullx", false},
        {"cut -d\" \" -f4 /proc/self/stat", false},
        {"command " + probe, false},
        {probe + " /proc/self/sta?", false},
        {probe + " /proc/self/sta*", false},
        {probe + " /proc/self/[s]tat", false},
        {probe + " ~", false},
        {probe + " \\x", false},
        {probe + " #", false},
    };
    for (auto &c : cases) {
        Seen direct = run_seen(c.line, orv::Start::automatic);
        Seen shell = run_seen(c.line, orv::Start::shell);
        // The control for the probe: through the shell, the parent must be the shell. If sh
        // replaced itself with cut, the parent would be this process again and the probe could not
        // tell the two ways apart.
        EXPECT_NE(shell.out, self) << c.line;
        if (c.direct)
            EXPECT_EQ(direct.out, self) << c.line;
        else
            EXPECT_NE(direct.out, self) << c.line;
    }
}

TEST(Runner, TheShellsEnvironmentIsKeptWhereItDiffersFromTheHosts) {
    // The shell sets PWD to the working directory, drops entries that are no
    // NAME=VALUE and sets PPID, OPTIND and IFS itself.
    const char *saved_pwd = std::getenv("PWD");
    // Copied because the setenv and unsetenv calls below may invalidate the pointer that getenv
    // returned. Afterwards saved_pwd is tested for null but no longer read.
    std::string keep = saved_pwd ? saved_pwd : "";
    // The null entry stands for an unset PWD. It needs the cast because a bare nullptr has a type
    // of its own, and the list's element type could then not be deduced.
    for (const char *pwd : {"/nonexistent", "relative", "/", static_cast<const char *>(nullptr)}) {
        if (pwd)
            ::setenv("PWD", pwd, 1);
        else
            ::unsetenv("PWD");
        // The empty string means that no extra variable is set, so each PWD value is also tried
        // alone.
        for (const char *var : {"", "PPID", "OPTIND", "IFS", "not-a-name"}) {
            if (*var) ::setenv(var, "7", 1);
            Seen direct = run_seen("env", orv::Start::automatic);
            Seen shell = run_seen("env", orv::Start::shell);
            EXPECT_EQ(sorted_lines(direct.out), sorted_lines(shell.out)) << (pwd ? pwd : "no PWD") << " " << var;
            if (*var) ::unsetenv(var);
        }
    }
    if (saved_pwd)
        ::setenv("PWD", keep.c_str(), 1);
    else
        ::unsetenv("PWD");
}

TEST(Runner, IgnoredChildSignalsAreExplained) {
    struct sigaction ignore {
    }, saved{};
    // With SIGCHLD ignored the kernel discards ended children itself, and waiting for one fails
    // with ECHILD, so no exit status can be had.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &saved);
    testing::internal::CaptureStdout();
    // One line needs the shell and the other can start directly, so both ways are covered. The
    // text expected below holds the explanation once, although two runs failed.
    orv::CommandResult first = orv::run_status("exit 0");
    orv::CommandResult second = orv::run_status("/bin/true");
    std::string said = testing::internal::GetCapturedStdout();
    ::sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_FALSE(first.started);
    EXPECT_FALSE(second.started);
    EXPECT_EQ(said,
              "ORV:: SIGCHLD is ignored in this process, so the exit status of no command can be read and every "
              "query that runs one fails.\n");
    // With the old disposition back, the same line must succeed: the earlier failure may not
    // stick.
    EXPECT_TRUE(orv::run_status("exit 0").succeeded());
}

TEST(RemoteHost, OnlyPlainNamesAndAddressesPass) {
    const struct {
        // The row with an embedded zero byte passes its length, 3, because a string built from the
        // bare literal would stop at the zero and become the allowed name "a".
        std::string host;
        // The two uses are judged separately, yet no row allows copy without shell. The rows that
        // differ are IPv6 literals: in "::1:/path" rcp would end the host at the first ':'.
        bool shell, copy;
    } cases[] = {
        {"node-b", true, true},
        {"alpha-priv", true, true},
        {"n_1.example.com", true, true},
        {"NODE9", true, true},
        {"192.168.1.10", true, true},
        {"a-", true, true},
        {"a", true, true},
        {"::1", true, false},  // an IPv6 literal: rsh only, its ':' would end rcp's host
        {"fe80::1:2", true, false},
        {"::ffff:10.0.0.1", true, false},
        {"2001:db8::", true, false},
        {"", false, false},
        {"-lroot", false, false},
        {"-", false, false},
        {"--", false, false},
        {"-oProxyCommand=touch PWNED", false, false},
        {"n1:;touch M", false, false},  // rcp: the host ends at the first ':'
        {"n1:", false, false},
        {"/;touch M", false, false},  // rcp: '/' before ':' is a local copy
        {"./n1", false, false},
        {"x@n3", false, false},  // another remote user
        {"n4:/etc/x n4", false, false},
        {"a b", false, false},
        {"a\tb", false, false},
        {"a\nb", false, false},
        {std::string("a\0b", 3), false, false},
        {"node\x01", false, false},
        {"node\x7f", false, false},
        {"n\xc3\xa9", false, false},  // letters beyond ASCII
        {"n;touch M", false, false},
        {"$(touch M)", false, false},
        {"`touch M`", false, false},
        {"n'1", false, false},
        {"n\"1", false, false},
        {"n\\1", false, false},
        {"n*", false, false},
        {"n?", false, false},
        {"n=1", false, false},
        {"n%1", false, false},
        {"n+1", false, false},
        {"n,1", false, false},
        {"~n", false, false},
        {"[::1]", false, false},
        {"fe80::1%eth0", false, false},  // a zone is no plain address
        {":::", false, false},
        {"1:2", false, false},
        {"::1 ", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orv::remote_host_allowed(c.host, orv::RemoteUse::shell), c.shell) << c.host;
        EXPECT_EQ(orv::remote_host_allowed(c.host, orv::RemoteUse::copy), c.copy) << c.host;
    }
}

TEST(RemoteHost, ARefusedHostIsAnsweredAsAnUnreachableOne) {
    orv::test::TempTree s;
    // Stand-ins that leave a mark when they are started at all.
    std::string mark = "#!/bin/sh\ntouch " + orv::shell_quote(s.root()) + "/REACHED\n";
    std::string rsh = s.write("rsh", mark, 0755);
    std::string rcp = s.write("rcp", mark, 0755);
    // Each line fails as one that reaches no host: exit status 1 (the
    // pipeline's is that of its last command), no output.
    using Builder = std::function<std::string(const std::string &host)>;
    const struct {
        Builder build;
        int code;
        // True for the builder that makes an rcp line; hosts refused for copying alone are tried
        // with that one and skipped for the rsh builders.
        bool copy;
    } builders[] = {
        {[&](const std::string &h) { return orv::remote_line(rsh, h, "echo x") + " 2>/dev/null"; }, 1, false},
        {[&](const std::string &h) { return orv::remote_line("rsh", h, "echo x") + " | cut -c1"; }, 0, false},
        {[&](const std::string &h) { return orv::remote_copy_line(rcp, h, "/etc/x", s.root() + "/copy"); }, 1, true},
    };
    const struct {
        std::string host, shown;
        bool copy_only;  // refused for rcp, handed to rsh
    } hosts[] = {
        {"-lroot", "-lroot", false},
        {"-oProxyCommand=touch PWNED", "-oProxyCommand=touch PWNED", false},
        {"-", "-", false},
        {"--", "--", false},
        {"n1:;touch " + s.root() + "/PWNED", "n1:;touch " + s.root() + "/PWNED", false},
        {"/;touch " + s.root() + "/PWNED", "/;touch " + s.root() + "/PWNED", false},
        {"x@n3", "x@n3", false},
        {"n4:/etc/x n4", "n4:/etc/x n4", false},
        {"", "", false},
        {"-a\nb", "-a?b", false},
        {"n\x01\x7f", "n??", false},
        {"::1", "::1", true},
    };
    for (const auto &h : hosts) {
        for (const auto &b : builders) {
            if (h.copy_only && !b.copy) continue;
            // Capturing starts before the line is built, so the message is caught whether it is
            // printed while building or while running. Comparing the whole text below also proves
            // that it appears exactly once.
            testing::internal::CaptureStdout();
            std::string line = b.build(h.host);
            Seen seen = run_seen(line, orv::Start::automatic);
            std::string said = testing::internal::GetCapturedStdout();
            EXPECT_EQ(seen.out, "") << line;
            EXPECT_EQ(seen.err, "") << line;
            EXPECT_EQ(seen.result.exit_code(), b.code) << line;
            EXPECT_EQ(said, "ORV:: remote host " + h.shown + " refused: not a plain host name or address.\n");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(s.root() + "/REACHED"));
    EXPECT_FALSE(std::filesystem::exists(s.root() + "/PWNED"));
    // A dash inside the name is no option, and an IPv6 literal reaches rsh.
    for (const char *host : {"a-b", "::1"}) {
        testing::internal::CaptureStdout();
        orv::run_status(orv::remote_line(rsh, host, "x"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << host;
        EXPECT_TRUE(std::filesystem::exists(s.root() + "/REACHED")) << host;
        // The mark is removed so that the next host has to create it anew; otherwise "::1" would
        // pass on the file left by "a-b".
        std::filesystem::remove(s.root() + "/REACHED");
    }
}

TEST(ShellQuote, TheCopiedPathIsOneWordForTheOtherNodesShell) {
    orv::test::TempTree s;
    // What rcp does with HOST:PATH: the other node's shell reads
    // "rcp -f PATH"; here cat stands for the sending side.
    std::string rcp = s.write("rcp",
                              "#!/bin/sh\n[ \"$1\" = -p ] || exit 2\nsrc=${2#*:}\n"
                              "cd " +
                                  orv::shell_quote(s.root()) + " && exec /bin/sh -c \"cat $src\" > \"$3\"\n",
                              0755);
    std::string hostile = "L1'$(>pL1)'`>qL1`;>rL1;\"$(>sL1)\" b";
    std::string path = s.write(hostile, "status OK\n", 0644);
    std::string dest = s.root() + "/copy";
    EXPECT_TRUE(orv::run_status(orv::remote_copy_line(rcp, "node-b", path, dest)).succeeded());
    std::ifstream in(dest);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function.
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "status OK\n");
    for (const char *m : {"pL1", "qL1", "rL1", "sL1"}) EXPECT_FALSE(std::filesystem::exists(s.root() + "/" + m)) << m;
}

TEST(ShellQuote, TheCopiedPathIsQuotedOnlyWhenTheShellWouldReadItOtherwise) {
    // scp as rcp takes an unquoted path in its SFTP mode and checks the name
    // sent in its -O mode: a plain absolute path goes as it stands.
    struct Case {
        std::string path;
        std::string source;  // the HOST:PATH word that rcp gets
    } cases[] = {
        {"/var/opt/x/lh-web/status", "h:/var/opt/x/lh-web/status"},
        {"/a_b/c.d,e+f@g%h=i:j", "h:/a_b/c.d,e+f@g%h=i:j"},
        {"/a b", "h:'/a b'"},
        {"/it's", "h:'/it'\\''s'"},
        {"/x$(y)", "h:'/x$(y)'"},
        {"/x*", "h:'/x*'"},
        {"/~x", "h:'/~x'"},
        {"relative/x", "h:'relative/x'"},
        {"-f", "h:'-f'"},
    };
    for (const Case &c : cases) {
        std::string line = orv::remote_copy_line("rcp", "h", c.path, "/tmp/d");
        // There are two layers: source already holds the path quoted for the far shell where
        // needed, and the whole HOST:PATH word is then quoted for the local one. "relative/x" gets
        // the inner quotes although it has no special character, since a path goes bare only when
        // it is absolute.
        EXPECT_EQ(line, "rcp -p " + orv::shell_quote(c.source) + " '/tmp/d'") << c.path;
    }
}

TEST(Runner, ChildSeesOnlyTheStandardDescriptors) {
    int fd = ::open("/dev/zero", O_RDONLY);  // inheritable: no close-on-exec
    // Were one of 0 to 2 closed, open would return that number, and the probe would look at a
    // descriptor the child is meant to have.
    ASSERT_GE(fd, 3);
    std::string probe = "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open || echo closed";
    EXPECT_EQ(run_text(probe), "closed\n");
    // Only the first six characters are compared, since ls also lists the descriptor it opened to
    // read the directory.
    EXPECT_EQ(run_text("ls /proc/self/fd | sort -n | tr '\\n' ' '").substr(0, 6), "0 1 2 ");
    ::close(fd);
}

TEST(Runner, AnInheritableDescriptorAtThreeStaysBehind) {
    // The first descriptor above the standard ones, inheritable, whatever
    // else the process holds: a child started through the shell or directly
    // must not see it.
    int saved = ::fcntl(3, F_DUPFD_CLOEXEC, 10);  // whatever 3 was, kept aside
    int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    ASSERT_EQ(::dup2(zero, 3), 3);
    // When open already returned 3, dup2 did nothing and closing zero would remove the very
    // descriptor under test.
    if (zero != 3) ::close(zero);
    ASSERT_EQ(::fcntl(3, F_GETFD) & FD_CLOEXEC, 0);
    const struct {
        std::string line;
        orv::Start how;
    } cases[] = {
        {"/usr/bin/test -e /proc/self/fd/3", orv::Start::automatic},  // started directly
        {"/usr/bin/test -e /proc/self/fd/3", orv::Start::shell},
        {"[ -e /proc/self/fd/3 ]", orv::Start::automatic},  // the shell itself
    };
    for (const auto &c : cases) {
        orv::CommandResult r = orv::run_status(c.line, c.how);
        // test exits with 1 when the path does not exist, so 1 means that the child had no
        // descriptor 3.
        EXPECT_EQ(r.exit_code(), 1) << c.line << ": descriptor 3 reached the child";
        // The added "&&" needs a shell, so even the first line now checks a command started by the
        // shell rather than by the runner.
        Seen seen = run_seen(c.line + " && echo open", c.how);
        EXPECT_EQ(seen.out, "") << c.line;
    }
    ::close(3);
    // A negative value means that nothing sat at 3 before, and the close above has already
    // restored that.
    if (saved >= 0) {
        ::dup3(saved, 3, O_CLOEXEC);
        ::close(saved);
    }
}

TEST(Runner, AChildThatDumpsCoreIsReportedAsTheShellReportsIt) {
    // A core is written only under a core size limit above 0; raise it to
    // the hard limit for this test, and work in a scratch directory so that
    // the core lands there.
    struct rlimit saved_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved_limit), 0);
    struct rlimit limit = saved_limit;
    // Raising the soft limit as far as the hard one needs no privilege. With a hard limit of 0
    // there is no core, and the test is skipped below.
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &limit), 0);
    orv::test::TempTree s;
    std::string sig = s.write("sig", "#!/bin/sh\nkill -$1 $$\n", 0755);
    // Given a null buffer, glibc allocates one of the right size, which the caller must free.
    char *cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(::chdir(s.root().c_str()), 0);
    Seen shell = run_seen(orv::shell_quote(sig) + " QUIT", orv::Start::shell);
    Seen direct = run_seen(orv::shell_quote(sig) + " QUIT", orv::Start::automatic);
    Seen segv = run_seen(orv::shell_quote(sig) + " SEGV", orv::Start::automatic);
    // Goes back before the checks on the output, and with EXPECT, so that a failure here still
    // lets the buffer be freed and the limit be restored.
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    ::setrlimit(RLIMIT_CORE, &saved_limit);
    if (shell.err.find("(core dumped)") == std::string::npos)
        GTEST_SKIP() << "this machine writes no core (the shell said: " << shell.err << ")";
    EXPECT_EQ(shell.err, "Quit (core dumped)\n");
    EXPECT_EQ(direct.err, shell.err);
    EXPECT_EQ(direct.result.wait_status, shell.result.wait_status);
    // QUIT is signal 3 and SEGV is 11, hence 131 here and 139 below: the core flag must not leak
    // into the exit code.
    EXPECT_EQ(direct.result.exit_code(), 131);
    EXPECT_EQ(segv.err, "Segmentation fault (core dumped)\n");
    EXPECT_EQ(segv.result.exit_code(), 139);
}

// cat has to see end of file at once; if it inherited this process's standard input, it could wait
// there for a terminal.
TEST(Runner, StandardInputIsEmpty) { EXPECT_EQ(run_text("cat; echo done"), "done\n"); }

TEST(Runner, LinesKeepTheirNewlineAndTheLastMayLackOne) {
    std::vector<std::string> lines;
    orv::CommandResult r = orv::run_capture("printf 'a\\n\\nb'", 1023, lines);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "\n", "b"}));
}

TEST(Runner, TheTailOfALongLineIsNeverALineOfItsOwn) {
    std::vector<std::string> lines;
    // 3000 x's then "membership: 1" on the same line, then a real line.
    orv::run_capture("head -c 3000 /dev/zero | tr '\\0' x; echo 'membership: 1'; echo next", 1023, lines);
    // The first line is cut to 1023 characters; the other 1977 x's and "membership: 1" up to its
    // newline are dropped. Returned as a line of its own, that tail could be taken for a genuine
    // status line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(1023, 'x'));
    EXPECT_EQ(lines[1], "next\n");
}

TEST(Runner, ReadsAllOutputAndReportsTheExitStatus) {
    struct {
        const char *line;
        // False for "kill -9 $$", where the shell itself dies, so there is no exit code and -1 is
        // returned. In the sig rows further up the shell outlives the script and exits with 128
        // plus the signal.
        bool exited;
        int code;
    } cases[] = {
        {"exit 0", true, 0},
        {"exit 3", true, 3},
        {"/nonexistent/command", true, 127},
        {"kill -9 $$", false, -1},
        {"seq 1 100000 >/dev/null; exit 0", true, 0},
    };
    for (auto &c : cases) {
        orv::CommandResult r = orv::run_status(c.line);
        EXPECT_TRUE(r.started) << c.line;
        EXPECT_EQ(r.exited(), c.exited) << c.line;
        EXPECT_EQ(r.exit_code(), c.code) << c.line;
    }
    std::size_t count = 0;
    // seq writes about 1.3 MB, far more than a pipe holds by default, so the runner must read
    // while the command is still running; waiting for its end first would block both.
    orv::CommandResult r = orv::run_lines("seq 1 200000; exit 4", 1023, [&](std::string_view) { ++count; });
    EXPECT_EQ(count, 200000u);
    EXPECT_EQ(r.exit_code(), 4);
    EXPECT_FALSE(r.succeeded());
}

TEST(Runner, AHandlerThatThrowsLeavesNoChildBehind) {
    // The handler throws at the first line while seq still has output to write, so the runner has
    // to deal with a child that may be blocked on a full pipe before it lets the exception pass.
    EXPECT_THROW(orv::run_lines("seq 1 50000", 1023, [](std::string_view) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // Reaped: no child of this process is left, zombie or not.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(Root, FixedPathsMoveUnderTheRootExceptDevNull) {
    const char *saved = std::getenv(orv::kRootVariable);
    std::string keep = saved ? saved : "";
    ::unsetenv(orv::kRootVariable);
    EXPECT_EQ(orv::rooted("/etc/afgconfig"), "/etc/afgconfig");
    ::setenv(orv::kRootVariable, "", 1);
    // An empty value counts as no root, the same as an unset variable.
    EXPECT_EQ(orv::rooted("/etc/afgconfig"), "/etc/afgconfig");
    ::setenv(orv::kRootVariable, "/sim/root", 1);
    EXPECT_EQ(orv::rooted("/etc/afgconfig"), "/sim/root/etc/afgconfig");
    EXPECT_EQ(orv::rooted("/tmp"), "/sim/root/tmp");
    EXPECT_EQ(orv::rooted("/dev/null"), "/dev/null");
    // The exception covers /dev/null alone, not the rest of /dev.
    EXPECT_EQ(orv::rooted("/dev/log"), "/sim/root/dev/log");
    if (saved)
        ::setenv(orv::kRootVariable, keep.c_str(), 1);
    else
        ::unsetenv(orv::kRootVariable);
}

}  // namespace
