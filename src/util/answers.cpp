#include "util/answers.hpp"

#include <cstdlib>
#include <cstring>

namespace orv {

char *dup_string(std::string_view text) {
    char *p = static_cast<char *>(std::malloc(text.size() + 1));
    if (p == nullptr) return nullptr;
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

namespace {

template <typename T>
int give(T **&list, bool failed, T ***out, bool leave_null_if_empty, int (*alloc)(T ***, unsigned int)) {
    if (failed || out == nullptr) return 0;
    if (list == nullptr && !leave_null_if_empty && !alloc(&list, 0)) return 0;
    *out = list;
    list = nullptr;
    return 1;
}

}  // namespace

bool RsrcList::append(int type, std::optional<std::string_view> name, std::optional<std::string_view> label) {
    if (failed_) return false;
    char *n = name ? dup_string(*name) : nullptr;
    char *l = label ? dup_string(*label) : nullptr;
    if ((name && n == nullptr) || (label && l == nullptr) || !orvadm_alloc_rsrcs(&list_, 1)) {
        std::free(n);
        std::free(l);
        failed_ = true;
        return false;
    }
    orvadm_rsrc_t *r = list_[size() - 1];
    r->type = type;
    r->name = n;
    r->label = l;
    return true;
}

bool RsrcList::add(int type, std::string_view name, std::string_view label) { return append(type, name, label); }

bool RsrcList::add(int type, const char *name, const char *label) {
    auto opt = [](const char *s) { return s ? std::optional<std::string_view>(s) : std::nullopt; };
    return append(type, opt(name), opt(label));
}

int RsrcList::hand_over(orvadm_rsrc_t ***out, bool leave_null_if_empty) {
    return give(list_, failed_, out, leave_null_if_empty, orvadm_alloc_rsrcs);
}

bool PropList::append(int id, std::optional<std::string_view> name, std::optional<std::string_view> description,
                      std::string_view value) {
    if (failed_) return false;
    char *n = name ? dup_string(*name) : nullptr;
    char *d = description ? dup_string(*description) : nullptr;
    char *v = dup_string(value);
    if ((name && n == nullptr) || (description && d == nullptr) || v == nullptr || !orvadm_alloc_props(&list_, 1)) {
        std::free(n);
        std::free(d);
        std::free(v);
        failed_ = true;
        return false;
    }
    orvadm_prop_t *p = list_[size() - 1];
    p->id = id;
    p->name = n;
    p->description = d;
    p->value = v;
    return true;
}

bool PropList::add(int id, std::string_view value) { return append(id, std::nullopt, std::nullopt, value); }

bool PropList::add_named(std::string_view name, std::string_view description, std::string_view value) {
    return append(ORVADM_PROP_NAMED, name, description, value);
}

int PropList::hand_over(orvadm_prop_t ***out, bool leave_null_if_empty) {
    return give(list_, failed_, out, leave_null_if_empty, orvadm_alloc_props);
}

int make_state(orvadm_state_t **out, int code, std::string_view text) {
    if (out == nullptr) return 0;
    auto *s = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
    char *t = dup_string(text);
    if (s == nullptr || t == nullptr) {
        std::free(s);
        std::free(t);
        return 0;
    }
    s->code = code;
    s->text = t;
    *out = s;
    return 1;
}

int make_state(orvadm_state_t **out, int code) {
    if (out == nullptr) return 0;
    auto *s = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
    if (s == nullptr) return 0;
    s->code = code;
    *out = s;
    return 1;
}

int make_rsrc(orvadm_rsrc_t **out, int type, std::string_view name, std::string_view label) {
    if (out == nullptr) return 0;
    auto *r = static_cast<orvadm_rsrc_t *>(std::calloc(1, sizeof(orvadm_rsrc_t)));
    char *n = dup_string(name);
    char *l = dup_string(label);
    if (r == nullptr || n == nullptr || l == nullptr) {
        std::free(r);
        std::free(n);
        std::free(l);
        return 0;
    }
    r->type = type;
    r->name = n;
    r->label = l;
    *out = r;
    return 1;
}

}  // namespace orv
