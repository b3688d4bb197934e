// Fuzz target of the quoting that keeps outside values (resource names from
// Java, host names and values from the cluster's files) from changing what
// a command line does: shell_quote, remote_line, whose remote part the
// remote shell parses once more, and remote_copy_line, whose path the other
// node's shell parses once more. Besides what the sanitizers catch, it
// checks their promises with a reader of the shell's word syntax: a quoted
// value reads back as exactly one word equal to the value, and a remote
// line reads as the remote shell, the host and the remote command, each
// one word, the command reading back to the quoted value again; a host that
// begins with "-" never reaches rsh or rcp.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runner.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The words of a command line as a POSIX shell reads them, for lines made
// of blanks, single-quoted text, backslash-escaped characters and plain
// characters. Nothing when the line holds anything the shell would give a
// meaning of its own (an unquoted metacharacter, an open quote, ...): for
// the lines under test that is a broken promise.
std::optional<std::vector<std::string>> shell_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (is_blank(c)) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '\'') {
            std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            word.append(line.substr(i + 1, end - i - 1));
            in_word = true;
            i = end;
        } else if (c == '\\') {
            if (i + 1 >= line.size() || line[i + 1] == '\n') return std::nullopt;
            word += line[++i];
            in_word = true;
        } else if (std::string_view("|&;<>()$`\"*?[]#~=%{}!").find(c) != std::string_view::npos) {
            return std::nullopt;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    // Two values: the input split at its first NUL (host, then command).
    std::size_t nul = input.find('\0');
    std::string_view host = input.substr(0, nul);
    std::string_view value = nul == std::string_view::npos ? input : input.substr(nul + 1);

    std::string quoted = orv::shell_quote(value);
    std::optional<std::vector<std::string>> words = shell_words(quoted);
    check(words.has_value(), "a quoted value holds nothing the shell gives a meaning");
    check(words->size() == 1 && (*words)[0] == value, "a quoted value is one word, the value");

    // A host that rsh or rcp would read as more than a host (an option, a
    // user, the end of rcp's host at ':', a local file) never reaches them.
    auto refused_line = [&](const std::string &refused) {
        std::optional<std::vector<std::string>> parts = shell_words(refused);
        check(parts.has_value(), "a refused host's line holds nothing the shell gives a meaning");
        for (const std::string &word : *parts)
            check(word != "rsh" && word != "rcp" && (host.empty() || word.find(host) == std::string::npos),
                  "a refused host reaches neither rsh nor rcp");
    };
    // What may reach a tool: no option, and only letters, digits, '.', '-',
    // '_' (and ':' for rsh, an IPv6 literal).
    auto only = [&](std::string_view allowed_punct) {
        if (host.empty() || host.front() == '-') return false;
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && allowed_punct.find(c) == std::string_view::npos)
                return false;
        return true;
    };
    const bool shell_ok = orv::remote_host_allowed(host, orv::RemoteUse::shell);
    const bool copy_ok = orv::remote_host_allowed(host, orv::RemoteUse::copy);
    check(!shell_ok || only(".-_:"), "rsh gets no host but a name or address");
    check(!copy_ok || only(".-_"), "rcp gets no host but a name or IPv4 address");
    check(!copy_ok || shell_ok, "a host fit for rcp is fit for rsh");
    if (!copy_ok) refused_line(orv::remote_copy_line("rcp", host, value, "dest"));
    if (!shell_ok) refused_line(orv::remote_line("rsh", host, quoted));
    if (!copy_ok || !shell_ok) return 0;

    std::string line = orv::remote_line("rsh", host, quoted + " -l");
    std::optional<std::vector<std::string>> parts = shell_words(line);
    check(parts.has_value(), "a remote line holds nothing the local shell gives a meaning");
    check(parts->size() == 3, "a remote line is three words");
    check((*parts)[0] == "rsh" && (*parts)[1] == host, "the remote shell and the host, each one word");
    std::optional<std::vector<std::string>> remote = shell_words((*parts)[2]);
    check(remote.has_value(), "the remote command holds nothing the remote shell gives a meaning");
    check(remote->size() == 2 && (*remote)[0] == value && (*remote)[1] == "-l",
          "the remote shell reads the value back as one word");
    return 0;
}
