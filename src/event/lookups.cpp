// The lookups of orvadm/events.h for C code: getRE finds a message type's
// entry in a table of the event map (event_map.cpp), getPortName1,
// getPortName2 and getNodeNameFromId answer the SCI port rules' lookups
// (port_scans.cpp). Each is a few lines over those cores.
#include <optional>
#include <string>

#include "event/event_map.hpp"
#include "event/port_scans.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/events.h"

namespace orv::event {

namespace {

int port_result(const std::optional<std::string> &port, char **port_name) {
    if (port_name == nullptr) return port ? 1 : 0;
    *port_name = orv::c_copy(port);
    return *port_name != nullptr ? 1 : 0;
}

}  // namespace

}  // namespace orv::event

extern "C" {

SyslogRE *getRE(SyslogRE *const *table, const char *type) {
    return orv::c_entry(nullptr, [&]() -> SyslogRE * {
        if (table == nullptr || type == nullptr) return nullptr;
        orv::event::MapReading reading;
        return const_cast<SyslogRE *>(reading.find(table, type));
    });
}

int getPortName1(const char *adapter, char **port_name) {
    return orv::c_entry(0, [&] {
        if (port_name != nullptr) *port_name = nullptr;
        if (adapter == nullptr) return 0;
        return orv::event::port_result(orv::event::port_of_adapter(adapter), port_name);
    });
}

int getPortName2(const char *switch_id, const char *node_id, char **port_name) {
    return orv::c_entry(0, [&] {
        if (port_name != nullptr) *port_name = nullptr;
        if (switch_id == nullptr || node_id == nullptr) return 0;
        return orv::event::port_result(orv::event::port_of_node(switch_id, node_id), port_name);
    });
}

char *getNodeNameFromId(const char *node_id) {
    return orv::c_entry(nullptr, [&]() -> char * {
        if (node_id == nullptr) return nullptr;
        return orv::c_copy(orv::event::node_name(node_id));
    });
}

}  // extern "C"
