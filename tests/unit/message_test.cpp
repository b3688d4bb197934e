// Where the library's messages go: standard output by default, standard
// error when the host asks, and there each line led by its time when asked.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/message.hpp"

namespace {

struct Printed {
    std::string out, err;
};

// What one series of messages printed on each stream, with the stream set first and the default restored.
Printed print(orv::MessageStream stream, void (*body)()) {
    orv::set_message_stream(stream);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    Printed p{testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    orv::set_message_stream(orv::MessageStream::standard_output);
    return p;
}

void two_lines() {
    orv::message("ORV:: Test: %s %d.\n", "first", 1);
    orv::message("dsistate: second\r\n");
}

TEST(Messages, EachStreamGetsTheLinesAndTheOtherNothing) {
    const std::string lines = "ORV:: Test: first 1.\ndsistate: second\r\n";
    Printed out = print(orv::MessageStream::standard_output, two_lines);
    EXPECT_EQ(out.out, lines);
    EXPECT_EQ(out.err, "");
    Printed err = print(orv::MessageStream::standard_error, two_lines);
    EXPECT_EQ(err.out, "");
    EXPECT_EQ(err.err, lines);
}

TEST(Messages, TheTimedStreamLeadsEveryLineWithItsTimeOnce) {
    Printed p = print(orv::MessageStream::standard_error_timed, [] {
        two_lines();
        // A line written in two messages gets one time; two lines in one message get one each.
        orv::message("part one, ");
        orv::message("part two\nthird line\n");
        orv::message("%s", "");
    });
    EXPECT_EQ(p.out, "");
    const std::string t = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z  ";
    EXPECT_TRUE(std::regex_match(p.err, std::regex(t + "ORV:: Test: first 1\\.\n" + t + "dsistate: second\r\n" + t +
                                                   "part one, part two\n" + t + "third line\n")))
        << p.err;
}

TEST(Messages, TheDefaultIsStandardOutput) {
    testing::internal::CaptureStdout();
    orv::message("ORV:: default\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ORV:: default\n");
}

}  // namespace
