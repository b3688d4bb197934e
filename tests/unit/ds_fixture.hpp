// Small fixtures of the data-service tests: a temporary installation root
// with the files a test writes into it, and readable views of the C lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orvadm/records.h"
#include "temp_tree.hpp"

namespace dstest {

// A fresh directory (an orv::test::TempTree) used as ORVADM_ROOT for the
// life of the object; the previous value is restored and the directory
// removed afterwards.
class TempRoot {
public:
    TempRoot() {
        if (const char *old = std::getenv("ORVADM_ROOT")) saved_ = old, had_ = true;
        setenv("ORVADM_ROOT", tree_.root().c_str(), 1);
    }
    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;
    ~TempRoot() {
        if (had_)
            setenv("ORVADM_ROOT", saved_.c_str(), 1);
        else
            unsetenv("ORVADM_ROOT");
    }

    // Writes the file at the fixed path under the root.
    void write(const std::string &fixed_path, const std::string &content) const {
        tree_.write(relative(fixed_path), content);
    }
    void remove(const std::string &fixed_path) const {
        std::error_code ec;
        std::filesystem::remove(tree_.path(relative(fixed_path)), ec);
    }
    const std::string &dir() const { return tree_.root(); }

private:
    static std::string_view relative(std::string_view fixed_path) {
        return fixed_path.substr(std::min(fixed_path.find_first_not_of('/'), fixed_path.size()));
    }

    orv::test::TempTree tree_;
    std::string saved_;
    bool had_ = false;
};

inline std::string str(const char *s) { return s ? std::string(s) : std::string("<null>"); }

// "type|name|label" per record.
inline std::vector<std::string> rsrcs(orvadm_rsrc_t **list) {
    std::vector<std::string> out;
    for (orvadm_rsrc_t **p = list; p && *p; ++p)
        out.push_back(std::to_string((*p)->type) + "|" + str((*p)->name) + "|" + str((*p)->label));
    return out;
}

// "id|name|description|value" per record.
inline std::vector<std::string> props(orvadm_prop_t **list) {
    std::vector<std::string> out;
    for (orvadm_prop_t **p = list; p && *p; ++p)
        out.push_back(std::to_string((*p)->id) + "|" + str((*p)->name) + "|" + str((*p)->description) + "|" +
                      str((*p)->value));
    return out;
}

// Owns a list for a test's scope.
struct RsrcList {
    orvadm_rsrc_t **list = nullptr;
    ~RsrcList() { orvadm_free_rsrcs(&list); }
};
struct PropList {
    orvadm_prop_t **list = nullptr;
    ~PropList() { orvadm_free_props(&list); }
};
struct State {
    orvadm_state_t *rec = nullptr;
    ~State() { orvadm_free_state_struct(&rec); }
};

using Lines = std::vector<std::string>;

}  // namespace dstest
