#include "core/provider.hpp"

#include <unistd.h>

#include "core/net_parse.hpp"
#include "kit/c_memory.hpp"
#include "kit/numbers.hpp"
#include "platform/root.hpp"
#include "util/answers.hpp"

namespace orv::provider {

int child_types(int *count, int *types, std::initializer_list<int> list) noexcept {
    if (count == nullptr || (list.size() > 0 && types == nullptr)) return 0;
    int n = 0;
    for (int type : list) types[n++] = type;
    *count = n;
    return 1;
}

std::string dotted_name(std::string_view parent, std::string_view part) {
    std::string name(parent);
    name += '.';
    name += part;
    return name;
}

std::string per_node_label(std::string_view part, std::string_view host) {
    std::string label(part);
    label += " on ";
    label += host;
    return label;
}

int child_label(char **label, std::string_view text) {
    *label = c_copy(text);
    return *label != nullptr ? 1 : 0;
}

int per_node_child(int child_type, int wanted, const char *child_name, char **label, PerNodeLabel label_of) {
    if (label != nullptr) *label = nullptr;
    if (child_type != wanted || child_name == nullptr || label == nullptr) return 0;
    std::optional<net::NodePart> parts = net::split_node_name(child_name);
    if (!parts) return 0;
    return child_label(label, label_of(parts->node, parts->rest));
}

std::optional<int> cmm_nodes(const Cdb &cdb) {
    std::optional<std::string> value = cdb.value(keys::kCmmNodes);
    if (!value) return std::nullopt;
    return atoi_clamped(*value);
}

std::vector<Rsrc> per_node_children(const Cdb &cdb, int count, int type, std::string_view part) {
    std::vector<Rsrc> out;
    for (const NodeHost &host : node_hostnames(cdb.get(), count))
        out.push_back(Rsrc{type, dotted_name(host.name, part), per_node_label(part, host.name)});
    return out;
}

std::optional<std::string> member_hahost(cnode::NodeStates &states, const std::string &node) {
    std::optional<int> state = states.state_code(node);
    if (!state || *state != ORVADM_STATE_UP) return std::nullopt;
    return cnode::hahost(node);
}

FirstLines run_first_lines(const std::string &line, std::size_t keep) {
    FirstLines out;
    out.result = run_lines(line, kDefaultLineMax, [&](std::string_view l) {
        if (out.lines.size() < keep) out.lines.emplace_back(l);
    });
    return out;
}

bool executable(const char *fixed_path) { return ::access(rooted(fixed_path).c_str(), X_OK) == 0; }

}  // namespace orv::provider
