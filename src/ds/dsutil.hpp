// Internal helpers of the data-service layer, shared by its modules: the
// name and row splitters, the collector of name triples with the layer's
// limits, the property tables and the row choices of the property queries,
// and the line reader of the data services' own text files. The C surface
// of the layer is orvadm/ds.h, its queries for C++ code ds/queries.hpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ds/queries.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"
#include "platform/line_reader.hpp"
#include "util/answers.hpp"

namespace orv::ds {

// The three parts of an instance's full name.
struct NameParts {
    std::string lh, ds, inst;
};
// Splits a full name at its first two dots into three non-empty parts (the
// third may hold further dots); nothing when it does not split so
// (get_names).
std::optional<NameParts> split_name(std::string_view full);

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

// The full name of a triple: its present members joined by '.', or nothing
// when it would be longer than ORVADM_FULL_NAME_MAX characters.
std::optional<std::string> full_name(Part lh, Part ds, Part inst);

// The list of a builder's records, null when it holds none; nothing when
// memory ran out.
ListAnswer<orvadm_rsrc_t> listed(RsrcList &records);

// The resource records of the leading triples of a null-ended array that
// have an instance name, as set_resources makes them.
RsrcList resources_of(full_name_t *const *names, int type);
// Releases every triple up to the first null entry and nulls the entries
// (free_full_names).
void free_triples(full_name_t **names);

// The triple array an enumerator collects into: room for
// ORVADM_FULL_NAMES_MAX entries with the null end entry, and a limit of its
// own (98 instances from rows, 99 logical hosts, 99 instances from a file).
class NameTriples {
public:
    enum class Added { kYes, kRefused, kNoMemory };

    explicit NameTriples(std::size_t limit);
    NameTriples(const NameTriples &) = delete;
    NameTriples &operator=(const NameTriples &) = delete;
    ~NameTriples() { free_triples(slots_.data()); }

    bool full() const { return count_ >= limit_; }
    std::size_t size() const { return count_; }

    // Adds a triple of copies (an absent part stays null). A triple whose
    // full name would exceed ORVADM_FULL_NAME_MAX is refused and does not
    // count against the limit; so is any triple once the limit is reached.
    Added add(Part lh, Part ds, Part inst);

    // The resource list of the triples, null when there are none.
    ListAnswer<orvadm_rsrc_t> resources(int type) const;
    int to_resources(int type, orvadm_rsrc_t ***list) const { return hand_over(resources(type), list); }

    full_name_t **data() { return slots_.data(); }

private:
    std::vector<full_name_t *> slots_;
    std::size_t count_ = 0;
    std::size_t limit_;
};

// ---- Property descriptor tables -------------------------------------------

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

// ---- Instance configuration files -------------------------------------------

// The hadsconf file (a fixed path) and property table of a file-based kind.
struct ConfFile {
    const char *path;
    const orvadm_prop_t *table;
    int count;
};
std::optional<ConfFile> conf_file(std::string_view type);

// The value of key in a "key = value" line (get_value).
std::optional<std::string_view> value_in(std::string_view line, std::string_view key);

// ---- Enumerators by canonical type name -------------------------------------

ListAnswer<orvadm_rsrc_t> db_instances(std::string_view type, Part lh);
ListAnswer<orvadm_rsrc_t> server_instances(std::string_view type, Part lh);
ListAnswer<orvadm_rsrc_t> conf_instances(std::string_view type, Part lh);
ListAnswer<orvadm_rsrc_t> nfs_instances(Part lh);
ListAnswer<orvadm_rsrc_t> type_hosts(std::string_view type);

// ---- Instance properties by kind ----------------------------------------------

ListAnswer<orvadm_prop_t> conf_properties(std::string_view type, std::string_view inst);

// ---- States ----------------------------------------------------------------

// "Up" for code 1, "Down" for code 2, "Unknown" otherwise (get_i18n_state_str).
const char *state_text(int code);
// The state an instance reports given its data service's state code: code
// 6 "Unknown" when ds_code is 6 or there is no text, code 2 "Down" when
// ds_code is 2, else code and text (init_state).
State settle(int ds_code, int code, Part text);
// The state of an NFS status text ("OK", "NOTOK", ignoring case).
State nfs_text_state(std::string_view text);

// A text file of a data service is read line by line as a 256-byte buffer
// holds them: a line of at most kTextMax characters is handed on with its
// newline (the last one may lack it). A line that is longer is passed over
// whole (LongLine::skip), so that no piece of it is read as a line of its
// own and no value is cut short. Text from a NUL byte to the end of its line
// is not seen, as the string functions on such a buffer would not see it
// (Nul::hides_rest). A reader whose error() is set read something that is
// not the file's content, and the caller fails.
inline constexpr std::size_t kTextMax = 255;
// Opens the fixed path under the installation root.
orv::LineReader text_file(std::string_view fixed_path);
// Reads a stream the caller owns (kept open).
orv::LineReader text_stream(std::FILE *stream);

}  // namespace orv::ds
