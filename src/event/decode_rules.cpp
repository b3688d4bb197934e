// The decode rules: a cluster message is split into its id and description,
// the entry's pattern captures the return values from the description, and
// the rules of the message id make the resource name, master and misc text
// of the event.
//
// Log messages are written by any local user. The matcher runs in time
// linear in the message, and every value is bounded by the 255 bytes of the
// data model.
#include "event/id_traits.hpp"
#include "event/syslog_decoder.hpp"

#include <string>

#include "kit/numbers.hpp"
#include "platform/message.hpp"
#include "platform/regcmp/regcmp.hpp"
#include "util/dstype.hpp"

namespace orv::event {

namespace {

constexpr const char *kParseFailed = "ORV:: SyslogDecoderImpl: failed to parse message - RE = %s, Text = %s\n";
constexpr const char *kNoPort = "ORV::SyslogDecoderImpl:no matching port found\n";
constexpr const char *kReceived = "------%s received\n";

// The value cut to kValueMax bytes, backing off at most three bytes so
// that a UTF-8 sequence is never split.
std::string bounded(std::string_view s) {
    if (s.size() <= kValueMax) return std::string(s);
    std::size_t cut = kValueMax;
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++i) --cut;
    if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut = kValueMax;  // not UTF-8 at all
    return std::string(s.substr(0, cut));
}

struct RuleEntry {
    const char *id;
    Rule rule;
};

// The rules applied to a non-empty $0, by message id.
constexpr RuleEntry kRules[] = {
    {"QTRXcluster.vlk.vlkd.1001", Rule::scid_name},      {"QTRXcluster.vlk.vlkd.4001", Rule::scid_name},
    {"QTRXcluster.vlk.vlkd.1051", Rule::adapter_port},   {"QTRXcluster.vlk.vlkd.4051", Rule::adapter_port},
    {"QTRXcluster.vlk.monitor.5010", Rule::switch_port}, {"QTRXcluster.vlk.monitor.6010", Rule::switch_port},
    {"QTRXcluster.loghost.1050", Rule::loghost},         {"QTRXcluster.loghost.3010", Rule::loghost},
    {"QTRXcluster.ha.svcenrol.2001", Rule::svcenrol},    {"QTRXcluster.ha.svcenrol.2002", Rule::svcenrol},
    {"QTRXcluster.ha.svcenrol.2003", Rule::svcenrol},    {"QTRXcluster.ha.svcenrol.2004", Rule::svcenrol},
};

Rule rule_of(std::string_view id) {
    for (const RuleEntry &r : kRules)
        if (id == r.id) return r.rule;
    return Rule::none;
}

// The data-service type named in a text that may hold NUL bytes: only the
// text before the first NUL is looked at, as get_ds_type would see it.
const char *ds_type_of(const std::string &text) {
    std::optional<std::string_view> type = orv::ds::type_of(std::string_view(text.c_str()));
    return type ? type->data() : nullptr;
}

}  // namespace

std::optional<MessageParts> split_message(std::string_view text) {
    std::size_t open = text.find("ID[");
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t id_start = open + 3;
    std::size_t close = text.find(']', id_start);
    if (close == std::string_view::npos) return std::nullopt;
    MessageParts p;
    p.id = text.substr(id_start, close - id_start);
    std::size_t dot = p.id.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    p.prefix = p.id.substr(0, dot);
    p.number = p.id.substr(dot + 1);
    std::size_t desc = close + 3;
    p.description = desc <= text.size() ? text.substr(desc) : std::string_view();
    return p;
}

IdTraits traits_of(std::string_view id) {
    IdTraits t;
    t.rule = rule_of(id);
    std::size_t dot = id.rfind('.');
    if (dot != std::string_view::npos) t.prefix_type = ds_type_of(std::string(id.substr(0, dot)));
    return t;
}

std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry, const PortLookup &ports) {
    return decode(parts, entry, traits_of(parts.id), ports);
}

std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry, const IdTraits &traits,
                            const PortLookup &ports) {
    orv::re::Captures caps;
    if (!orv::re::search(entry.pCompiledRE, parts.description, nullptr, nullptr, &caps)) {
        std::string description(parts.description);
        orv::message(kParseFailed, entry.sRE, description.c_str());
        return std::nullopt;
    }
    Event ev;
    for (int k = 0; k < kValues; ++k)
        if (caps.value[k]) ev.values[k] = bounded(*caps.value[k]);
    std::string name = ev.values[0];
    const std::string &master = ev.values[1];
    const char *ds_type = nullptr;

    if (!name.empty()) {
        switch (traits.rule) {
        case Rule::none:
            break;
        case Rule::scid_name:
            name = bounded("scid" + name);
            break;
        case Rule::adapter_port: {
            std::optional<std::string> port = ports.by_adapter(name);
            if (!port) {
                orv::message("%s", kNoPort);
                return std::nullopt;
            }
            name = bounded(*port);
            break;
        }
        case Rule::switch_port: {
            std::string id(parts.id);
            orv::message(kReceived, id.c_str());
            std::optional<std::string> port = ports.by_node(name, ev.values[2]);
            if (!port) {
                orv::message("%s", kNoPort);
                return std::nullopt;
            }
            name = bounded(*port);
            break;
        }
        case Rule::loghost:
            if (name != "nfs") return std::nullopt;
            ds_type = ds_type_of(name);
            break;
        case Rule::svcenrol:
            ds_type = ds_type_of(name);
            if (ds_type == nullptr) return std::nullopt;
            name = ds_type;
            break;
        }
    }

    // A data-service type in the id prefix: the event is of that type, and
    // a resource name is composed only of a non-empty $0 (of an empty one
    // it would end in the dot and name nothing).
    if (const char *t = traits.prefix_type) {
        ds_type = t;
        if (!name.empty()) name = bounded(master + "." + t + "." + name);
    }

    std::string misc = ev.values[2];
    if (!ev.values[3].empty()) {
        misc += ":" + ev.values[3];
        if (!ev.values[4].empty()) misc += ":" + ev.values[4];
    }

    ev.resource_type = std::string(parts.prefix);
    ev.message_num = orv::atoi_clamped(parts.number);
    ev.description = std::string(parts.description);
    ev.resource_name = std::move(name);
    ev.current_master = master;
    ev.misc = bounded(misc);
    ev.ds_type = ds_type;
    return ev;
}

}  // namespace orv::event
