// Fuzz target of the log stream reader's datagram rule, whose input any
// local user can send to the log socket: the leading "<N>" priority word,
// the text after it, the facility and priority classes reported to Java,
// and the text as Java receives it. Besides what the sanitizers catch, it
// checks their promises: a priority word is "<" 1 to 4 digits ">" worth at
// most 1023; the text is the rest of the datagram (all of it without a
// priority word) up to its first NUL and at most 1024 bytes; the classes
// are 1 or 2 and 1 to 4; the Java text is well-formed modified UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jni/java_text.hpp"
#include "modified_utf8.hpp"
#include "platform/log_device.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view datagram(reinterpret_cast<const char *>(data), size);
    orv::logdev::Message m = orv::logdev::parse(datagram);

    std::string_view rest = datagram;
    if (m.priority) {
        int p = *m.priority;
        check(p >= 0 && p <= 1023, "a priority word is at most 1023");
        std::size_t close = datagram.find('>');
        check(datagram[0] == '<' && close >= 2 && close <= 5, "a priority word is '<', 1 to 4 digits, '>'");
        for (std::size_t i = 1; i < close; ++i) check(datagram[i] >= '0' && datagram[i] <= '9', "digits only");
        check(std::stoi(std::string(datagram.substr(1, close - 1))) == p, "the priority is the digits' value");
        rest = datagram.substr(close + 1);
        check(orv::logdev::facility_class(p) == 1 || orv::logdev::facility_class(p) == 2, "facility class");
        int pc = orv::logdev::priority_class(p);
        check(pc >= 1 && pc <= 4, "priority class");
    }
    std::string_view want = rest.substr(0, rest.find('\0'));
    if (want.size() > orv::logdev::kTextMax) want = want.substr(0, orv::logdev::kTextMax);
    check(m.text.data() == want.data() && m.text.size() == want.size(), "the text is the rest up to NUL, cut at 1024");

    std::u16string units;
    check(fuzz::java_units(orv::jni::to_modified_utf8(m.text), units), "the Java text is well-formed modified UTF-8");
    return 0;
}
