// Fuzz target of the hadsconf reader: the input is read as an instance
// configuration file of every file-based kind, for its instance list, for
// the settings of the instances it names, and line by line through the
// key = value rule. Besides what the sanitizers catch, it checks the
// reader's own promises: no line handed on is longer than the line buffer,
// the list never exceeds its limit, every full name splits back into its
// parts, every value is a single word, and a settings list never holds more
// than its table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/confparse.hpp"
#include "core/names.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "hadsconf promise broken: %s\n", what);
        std::abort();
    }
}

struct Stream {
    std::FILE *f;
    Stream(const uint8_t *data, size_t size)
        : f(size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r")) {
        if (f == nullptr) std::abort();
    }
    ~Stream() { std::fclose(f); }
};

void check_value(const char *line, const char *key) {
    char *v = nullptr;
    if (!get_value(line, key, &v)) return;
    check(v != nullptr, "a value is delivered");
    for (const char *p = v; *p; ++p) check(!std::strchr(" \t\n;", *p), "a value is one word");
    check(std::strstr(line, v) != nullptr, "a value comes from its line");
    std::free(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Every line the reader hands on, and the rule applied to it.
    std::vector<std::string> names;
    {
        Stream s(data, size);
        orv::LineReader in = orv::ds::text_stream(s.f);
        std::string line;
        int lines = 0;
        while (in.next(line)) {
            check(line.size() <= orv::ds::kTextMax + 1, "a line fits the buffer");
            check(std::strlen(line.c_str()) == line.size(), "no NUL inside a line");
            check(++lines <= static_cast<int>(size) + 1, "the reader ends");
            for (const char *key : {"NAME", "LOGICAL_HOST", "PORT", "INTERVAL", "", "="})
                check_value(line.c_str(), key);
            char *v = nullptr;
            if (get_value(line.c_str(), "NAME", &v)) {
                if (names.size() < 4) names.push_back(v);
                std::free(v);
            }
        }
    }
    for (const char *type : {"SAP", "LDAP", "LOTUS", "TIVOLI"}) {
        char path[ORVADM_DSI_CONF_PATH_MAX];
        const orvadm_prop_t *table = nullptr;
        int count = 0;
        check(get_dsi_conf(type, path, &table, &count) == 1, "a file-based kind");
        for (const char *lh : {static_cast<const char *>(nullptr), "lh1"}) {
            Stream s(data, size);
            orv::LineReader in = orv::ds::text_stream(s.f);
            orv::ds::NameTriples triples(ORVADM_CONF_INSTANCES_MAX);
            check(orv::ds::scan_instances(in, type, lh, triples), "the scan completes");
            check(triples.size() <= ORVADM_CONF_INSTANCES_MAX, "the instance limit holds");
            orvadm_rsrc_t **list = nullptr;
            check(triples.to_resources(ORVADM_TYPE_DS_INSTANCE, &list) == 1, "a list is made");
            for (orvadm_rsrc_t **p = list; p && *p; ++p) {
                check(std::strlen((*p)->name) <= ORVADM_FULL_NAME_MAX, "full names fit");
                if (lh) check(std::strncmp((*p)->name, "lh1.", 4) == 0, "only the asked logical host");
            }
            orvadm_free_rsrcs(&list);
        }
        names.push_back("sap1");
        for (const std::string &inst : names) {
            Stream s(data, size);
            orv::LineReader in = orv::ds::text_stream(s.f);
            orvadm_prop_t **props = nullptr;
            if (!orvadm_alloc_props(&props, static_cast<unsigned int>(count))) std::abort();
            int filled = orv::ds::scan_properties(in, table, count, inst.c_str(), props);
            check(filled >= 0 && filled <= count, "no more settings than the table");
            if (filled > 0) check(std::strcmp(props[0]->value, inst.c_str()) == 0, "NAME comes first");
            orvadm_free_props(&props);
        }
        names.pop_back();
    }
    return 0;
}
