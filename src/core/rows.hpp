// The rows of the cluster database as the property queries read them: the
// fields of a row, the row chosen for a property table, and the property
// records made from the chosen rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/queries.hpp"
#include "orvadm/ds.h"

namespace orv::ds {

// Field number index of a row, the fields separated by sep and counted from
// 0, as get_row_field finds it: missing, null (at or beyond a trailing
// separator, or in an empty row) or text (perhaps empty). The text is a view
// into the row.
struct RowField {
    enum Kind { kMissing, kNull, kText } kind;
    std::string_view text;

    bool exists() const { return kind != kMissing; }
    // The field as a part: absent unless it is text.
    Part value() const { return kind == kText ? Part(text) : std::nullopt; }
};
RowField row_field(std::string_view row, int index, char sep = ':');

// set_prop with the value as a part (absent: a null value); allocates only
// through malloc, so it never throws.
void fill_prop(const orvadm_prop_t *tmpl, Part value, orvadm_prop_t *rec);

// The first row of key whose field index names wanted, as set_prop_val
// chooses it.
std::optional<std::string> find_row(cdb_handle_t *db, const char *key, std::string_view wanted, int index);

// A row chosen for a table, or none (null row).
struct ChosenRow {
    const ccdprop_t *table;
    const char *row;
};
// One property per table entry of every chosen row, as init_ccd_props
// builds them; nothing when a table is too long or null.
ListAnswer<orvadm_prop_t> props_of(const std::vector<ChosenRow> &rows);

// The rows chosen for one property query. The properties appear in the
// order in which the rows are chosen.
class Choices {
public:
    // Chooses the row of key for table (find_row); true when one was.
    bool choose(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index);
    // Rows chosen so far.
    int chosen() const;
    // The property list of every chosen row.
    ListAnswer<orvadm_prop_t> list() const;
    int build(orvadm_prop_t ***props) const { return hand_over(list(), props); }

private:
    struct Item {
        const ccdprop_t *table;
        std::optional<std::string> row;
    };
    std::vector<Item> items_;
};

}  // namespace orv::ds
