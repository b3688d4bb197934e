// The data-service type table and the classifier over it.
#include "orvadm/dstype.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

extern "C" {

const ds_type_t ds_types[ORVADM_DS_TYPE_COUNT] = {
    {0, "ORACLE"}, {1, "SYBASE"}, {2, "INFORMIX"}, {3, "HTTP"},    {4, "NEWS"},
    {5, "MAIL"},   {6, "DNS"},    {7, "SAP"},      {8, "NFS"},     {9, "LOTUS"},
    {10, "TIVOLI"}, {11, "LDAP"}, {12, "OPS"},     {13, "XPS"},    {14, "SPS"},
};

int str_toupper(const char *source, char **copy) {
    if (copy == nullptr) return 0;
    *copy = nullptr;
    if (source == nullptr) return 0;
    std::size_t n = std::strlen(source);
    char *out = static_cast<char *>(std::malloc(n + 1));
    if (out == nullptr) return 0;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(source[i])));
    out[n] = '\0';
    *copy = out;
    return 1;
}

const char *get_ds_type(const char *name) {
    if (name == nullptr || *name == '\0') return nullptr;
    char *upper = nullptr;
    if (!str_toupper(name, &upper)) return nullptr;
    const char *found = nullptr;
    for (const ds_type_t &t : ds_types) {
        if (std::strstr(upper, t.name) != nullptr) {
            found = t.name;
            break;
        }
    }
    std::free(upper);
    return found;
}

}  // extern "C"
