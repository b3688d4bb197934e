// The data-service type table and the classifier over it.
#include "util/dstype.hpp"

#include <cctype>

#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/dstype.h"

extern "C" {

const ds_type_t ds_types[ORVADM_DS_TYPE_COUNT] = {
    {0, "ORACLE"}, {1, "SYBASE"}, {2, "INFORMIX"}, {3, "HTTP"},  {4, "NEWS"}, {5, "MAIL"}, {6, "DNS"},  {7, "SAP"},
    {8, "NFS"},    {9, "LOTUS"},  {10, "TIVOLI"},  {11, "LDAP"}, {12, "OPS"}, {13, "XPS"}, {14, "SPS"},
};

}  // extern "C"

namespace orv::ds {

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Looks for each type name anywhere inside name and takes the first table hit: "my-http-oracle"
// gives "ORACLE", entry 0, before "HTTP", entry 3. The view points into the static table, so it
// stays valid.
std::optional<std::string_view> type_of(std::string_view name) {
    const std::string wanted = upper(name);
    for (const ds_type_t &t : ds_types)
        if (wanted.find(t.name) != std::string::npos) return std::string_view(t.name);
    return std::nullopt;
}

}  // namespace orv::ds

extern "C" {

int str_toupper(const char *source, char **copy) {
    if (copy == nullptr) return 0;
    *copy = nullptr;
    if (source == nullptr) return 0;
    return orv::c_entry(0, [&] {
        *copy = orv::c_copy(orv::ds::upper(source));
        return *copy != nullptr ? 1 : 0;
    });
}

const char *get_ds_type(const char *name) {
    if (name == nullptr) return nullptr;
    return orv::c_entry(nullptr, [&]() -> const char * {
        std::optional<std::string_view> type = orv::ds::type_of(name);
        // data() ends in a null byte because the view spans a whole table name; the caller must
        // not free it.
        return type ? type->data() : nullptr;
    });
}

}  // extern "C"
