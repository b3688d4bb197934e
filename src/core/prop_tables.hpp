// The property descriptor tables of the data services kept in the cluster
// database, and the row keys of their kinds.
#pragma once

#include <optional>
#include <string_view>

#include "orvadm/ds.h"

namespace orv::ds {

extern const ccdprop_t ds_info_prop[], ds_methods_prop[], ds_net_methods_prop[], ds_fm_prop[], ds_depend_prop[],
    ds_pkginfo_prop[], ora_prop[], syb_prop[], infx_prop[], news_prop[], mail_prop[], dns_prop[], probe_prop[],
    mail_conf_prop[];
// The web server rows have the news rows' layout.
extern const ccdprop_t *const http_prop;

// Entries before the end entry, or -1 for a null table or one of more than
// ORVADM_CCDPROP_MAX entries (get_ccdprop_arr_size).
int table_size(const ccdprop_t *table);

// The row keys of the database and internet-server kinds by canonical type
// name (get_dbms_key, get_ipro_key).
std::optional<std::string_view> dbms_key(std::string_view type);
std::optional<std::string_view> ipro_key(std::string_view type);

}  // namespace orv::ds
