// The small pieces every module of the data-service layer shares: filling a
// property from its template, splitting an instance's full name, turning the
// enumerators' name triples into resource lists, and the opening of the
// data services' text files.
#include <cstring>

#include "core/confparse.hpp"
#include "core/names.hpp"
#include "core/rows.hpp"
#include "platform/root.hpp"
#include "util/answers.hpp"

namespace orv::ds {

std::optional<NameParts> split_name(std::string_view s) {
    if (s.size() < 2) return std::nullopt;
    std::size_t d1 = s.find('.');
    if (d1 == std::string_view::npos) return std::nullopt;
    std::size_t d2 = s.find('.', d1 + 1);
    if (d2 == std::string_view::npos) return std::nullopt;
    std::string_view a = s.substr(0, d1), b = s.substr(d1 + 1, d2 - d1 - 1), c = s.substr(d2 + 1);
    if (a.empty() || b.empty() || c.empty()) return std::nullopt;
    return NameParts{std::string(a), std::string(b), std::string(c)};
}

RowField row_field(std::string_view row, int index, char sep) {
    if (index < 0) return {RowField::kMissing, {}};
    auto next_sep = [&](std::string_view text) { return sep == '\0' ? std::string_view::npos : text.find(sep); };
    // Step to the start of piece number index.
    for (int k = 0; k < index; ++k) {
        std::size_t at = next_sep(row);
        if (at == std::string_view::npos) {
            // Beyond the last piece: a row that ends with the separator (or
            // is empty) has null fields there, any other row has none.
            return row.empty() ? RowField{RowField::kNull, {}} : RowField{RowField::kMissing, {}};
        }
        row.remove_prefix(at + 1);
    }
    std::size_t end = next_sep(row);
    std::string_view piece = row.substr(0, end);
    // An empty piece before a separator is an empty field; an empty last
    // piece is null.
    if (piece.empty() && end == std::string_view::npos) return {RowField::kNull, {}};
    return {RowField::kText, piece};
}

std::optional<std::string> full_name(Part lh, Part ds, Part inst) {
    std::string out;
    bool first = true;
    for (const Part &p : {lh, ds, inst}) {
        if (!p) continue;
        if (!first) out.push_back('.');
        first = false;
        out.append(*p);
        if (out.size() > ORVADM_FULL_NAME_MAX) return std::nullopt;
    }
    return out;
}

NameTriples::NameTriples(std::size_t limit)
    : slots_(ORVADM_FULL_NAMES_MAX, nullptr),
      limit_(limit < ORVADM_FULL_NAMES_MAX ? limit : ORVADM_FULL_NAMES_MAX - 1) {}

NameTriples::Added NameTriples::add(Part lh, Part ds, Part inst) {
    if (full() || !full_name(lh, ds, inst)) return Added::kRefused;
    auto *t = static_cast<full_name_t *>(std::calloc(1, sizeof(full_name_t)));
    if (t == nullptr) return Added::kNoMemory;
    t->lh_name = lh ? orv::c_copy(*lh) : nullptr;
    t->ds_name = ds ? orv::c_copy(*ds) : nullptr;
    t->inst_name = inst ? orv::c_copy(*inst) : nullptr;
    if ((lh && !t->lh_name) || (ds && !t->ds_name) || (inst && !t->inst_name)) {
        std::free(t->lh_name);
        std::free(t->ds_name);
        std::free(t->inst_name);
        std::free(t);
        return Added::kNoMemory;
    }
    slots_[count_++] = t;  // the entry after it is still null
    return Added::kYes;
}

ListAnswer<orvadm_rsrc_t> NameTriples::resources(int type) const {
    RsrcList records = resources_of(slots_.data(), type);
    return listed(records);
}

ListAnswer<orvadm_rsrc_t> listed(RsrcList &records) {
    orvadm_rsrc_t **list = nullptr;
    if (!records.hand_over(&list, true)) return std::nullopt;
    return OwnedRsrcs(list);
}

RsrcList resources_of(full_name_t *const *names, int type) {
    RsrcList out;
    for (full_name_t *const *p = names; *p != nullptr && (*p)->inst_name != nullptr; ++p) {
        std::optional<std::string> name = full_name(part((*p)->lh_name), part((*p)->ds_name), (*p)->inst_name);
        if (!name) continue;  // too long to be reported as it is
        out.add(type, std::string_view(*name), std::string_view((*p)->inst_name));
    }
    return out;
}

void free_triples(full_name_t **names) {
    if (names == nullptr) return;
    for (full_name_t **p = names; *p != nullptr; ++p) {
        std::free((*p)->lh_name);
        std::free((*p)->ds_name);
        std::free((*p)->inst_name);
        std::free(*p);
        *p = nullptr;
    }
}

void fill_prop(const orvadm_prop_t *tmpl, Part value, orvadm_prop_t *rec) {
    if (tmpl == nullptr || rec == nullptr) return;
    rec->id = tmpl->id;
    rec->name = orv::c_copy(tmpl->name);
    rec->description = orv::c_copy(tmpl->description);
    rec->value = nullptr;
    if (!value) return;
    std::string_view v = *value;
    if (tmpl->name != nullptr && std::strcmp(tmpl->name, "Has monitor") == 0) {
        if (v == "1")
            v = "Yes";
        else if (v == "0")
            v = "No";
    } else if (tmpl->name != nullptr && std::strcmp(tmpl->name, "User name/password") == 0) {
        // The password is never reported.
        v = v.substr(0, v.find('/'));
    }
    rec->value = orv::c_copy(v);
}

orv::LineReader text_file(std::string_view fixed_path) {
    return orv::LineReader(orv::rooted(fixed_path), kTextMax + 1, orv::LongLine::skip, orv::Nul::hides_rest);
}

orv::LineReader text_stream(std::FILE *stream) {
    return orv::LineReader(stream, kTextMax + 1, orv::LongLine::skip, orv::Nul::hides_rest);
}

}  // namespace orv::ds
