// The field selection that stands in for "| cut -d';' -f...": beside the
// real cut, byte for byte, also as the runner reads it under its line limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/field_cut.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "util/command_lines.hpp"

namespace {

// The bytes FieldCut writes for the input, fed in pieces of `step` bytes.
std::string selected(const orv::Fields &fields, const std::string &input, std::size_t step,
                     std::size_t keep = 1 << 20) {
    orv::FieldCut cut(fields, keep);
    std::string out;
    auto sink = [&](std::string_view bytes) { out.append(bytes); };
    for (std::size_t at = 0; at < input.size(); at += step) cut.feed(std::string_view(input).substr(at, step), sink);
    cut.finish(sink);
    return out;
}

// The input in a scratch file, for cut and for the runner.
class Input {
public:
    explicit Input(const std::string &bytes) {
        char tmpl[] = "/tmp/orvadm-cut-XXXXXX";
        int fd = ::mkstemp(tmpl);
        if (fd >= 0) ::close(fd);
        path_ = tmpl;
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~Input() { std::filesystem::remove(path_); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

std::string list_of(const orv::Fields &f) {
    std::string list;
    for (unsigned n : f.numbers) list += (list.empty() ? "" : ",") + std::to_string(n);
    return list;
}

// What the runner hands on, line by line, joined.
std::string lines_of(const std::string &line, const orv::Fields *fields, std::size_t max) {
    std::string all;
    auto take = [&](std::string_view l) { all += "[" + std::string(l) + "]"; };
    if (fields)
        orv::run_field_lines(line, *fields, max, take);
    else
        orv::run_lines(line, max, take);
    return all;
}

const std::string kLong(3000, 'x');

const std::vector<std::string> kInputs = {
    "",
    "\n",
    "\n\n",
    "a;b;c;d;e;f;g;h\n",
    " vlk; sci #0; x; switch_id# 0; port_id# 3; y; Link Status - UP\n",
    // The SCI status command's plain report: switch headers, their port lines
    // (host names in field 1), adapter lines (switch and port in 4 and 5).
    "vlk: Switch_id# 0: ports 8;\nvlk: port_id# 1: host_name = node1; state active\n"
    "vlk: port_id# 2: host_name = node2\nvlk: sci #0: adapter; id 1; ok; switch_id# 0; port_id# 1; end\n",
    // Its long report: the node's own switch and port in fields 4 and 5.
    "sci #0; id 1; ok; switch_id# 0; port_id# 1; mode 1; Link Status - UP\nsci #1; id 1; ok; switch_id# 1\n",
    "no delimiter at all\n",
    "no delimiter, no newline",
    "a;b;c;d;e;f;g",  // the last line without its newline
    ";;;;;;;\n",
    ";;;;\n",
    "1;2;3;4\n",
    "1;2;3\n",
    "1;2;3;4;5\n",
    "1;2;3;4;5;6\n",
    ";\n",
    "a;\n",
    ";a\n",
    "a\r;b;c;d;e\r\n",
    std::string("n\0ul;b;c;d\0;e;f;g\0\n", 20),
    "mixed\nlines;of;one;two;three\nwithout\n1;2;3;4;5;6;7;8;9\n",
    kLong + ";b;c;d;e;f;g\n",       // a long field before the kept ones
    "a;b;c;" + kLong + ";e;f;g\n",  // a long kept field
    "a;b;c;d;e;f;" + kLong + "\n",
    kLong + "\n",  // a long line without a delimiter
    kLong,
    "a;b;c;d;e;f;g;" + kLong + ";h\n",  // a long field after the kept ones
    std::string(1022, 'y') + "\n" + std::string(1023, 'z') + "\n" + std::string(1024, 'w') + "\n",
    "a;b;c;" + std::string(1018, 'd') + ";e;f;g\n",
};

const std::vector<orv::Fields> kFieldLists = {
    {';', {4, 5, 7}}, {';', {4, 5}}, {';', {1}}, {';', {1, 4, 5}}, {';', {2}},
};

TEST(FieldCut, GivesTheBytesCutGives) {
    for (const orv::Fields &f : kFieldLists) {
        for (const std::string &input : kInputs) {
            Input in(input);
            std::string want;
            // cut itself, its output read whole.
            std::FILE *p = ::popen(("cut -d';' -f" + list_of(f) + " " + in.path()).c_str(), "r");
            ASSERT_NE(p, nullptr);
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) want.append(buf, n);
            ASSERT_EQ(::pclose(p), 0);
            std::string shown = input.substr(0, 40);
            for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
                EXPECT_EQ(selected(f, input, step), want) << "-f" << list_of(f) << " step " << step << ": " << shown;
        }
    }
}

TEST(FieldCut, TheRunnerReadsWhatItReadsOfThePipeThroughCut) {
    // The same limit and long-line policy as the line read from the pipe:
    // a long line of cut's output is cut to the limit, its tail never a line.
    for (const orv::Fields &f : kFieldLists) {
        for (const std::string &input : kInputs) {
            Input in(input);
            std::string quoted = orv::shell_quote(in.path());
            for (std::size_t max : {std::size_t{1023}, std::size_t{8}}) {
                std::string through_cut = lines_of("cat " + quoted + " | cut -d';' -f" + list_of(f), nullptr, max);
                EXPECT_EQ(lines_of("cat " + quoted, &f, max), through_cut)
                    << "-f" << list_of(f) << " max " << max << ": " << input.substr(0, 40);
            }
        }
    }
}

TEST(FieldCut, TheStatusLinesKeepTheFieldsTheirPipesCut) {
    // Each SCI status line is its command alone, and its fields are the list
    // that "| cut -d';' -f..." selected after it (the lists of the tables
    // above): the long report for a port's link and for the node's own
    // ports, the plain report for the hosts on a switch and an adapter's port.
    const std::string linkscan = orv::shell_quote(orv::rooted(orv::paths::kLinkscan));
    struct Case {
        std::string line;
        const orv::Fields &fields;
        std::string command;
        std::vector<unsigned> cut;
    };
    const Case cases[] = {
        {orv::sci::link_status_line(), orv::sci::link_status_fields(), linkscan + " -l", {4, 5, 7}},
        {orv::sci::own_ports_line(), orv::sci::own_ports_fields(), linkscan + " -l", {4, 5}},
        {orv::sci::port_hosts_line(), orv::sci::port_hosts_fields(), linkscan, {1}},
        {orv::sci::adapter_ports_line(), orv::sci::adapter_ports_fields(), linkscan, {1, 4, 5}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.line, c.command);
        EXPECT_EQ(c.fields.delimiter, ';') << c.line;
        EXPECT_EQ(c.fields.numbers, c.cut) << c.line;
    }
}

TEST(FieldCut, HoldsOnlyTheKeptStartOfTheFirstField) {
    // A first field of any length costs only the bytes kept of it: printed
    // (no delimiter) it is its first `keep` bytes; dropped (a delimiter
    // follows) nothing of it is printed.
    const orv::Fields f{';', {2}};
    const std::string huge(1 << 20, 'q');
    EXPECT_EQ(selected(f, huge + "\n", 4096, 16), std::string(16, 'q') + "\n");
    EXPECT_EQ(selected(f, huge + ";two\n", 4096, 16), "two\n");
}

}  // namespace
