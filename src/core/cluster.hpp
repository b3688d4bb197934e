// The cluster's core (type 1): the root of the resource tree. Its children
// are the top-level resources found in the cluster configuration file, the
// configuration database and the SCI status command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/answers.hpp"

namespace orv::cluster {

// The cluster's properties, from the cluster configuration file.
struct Props {
    std::optional<std::string> net_if_type;  // absent when the key is missing
    std::string volume_manager;              // "CVM", else "VxVM", else "TKM"
};
// Nothing when the configuration file cannot be read. A missing bit mask
// of installed software reads as no bit set: the volume manager is TKM.
std::optional<Props> props();

// The cluster's children, each named by its name and without a label: the
// volume manager and parallel database service, the transports, the
// logical hosts, the nodes and the data services, in that order. Nothing
// when either configuration file cannot be read, a key the answer needs is
// missing, or a LOGHOST row has no name.
std::optional<std::vector<Rsrc>> children();

}  // namespace orv::cluster
