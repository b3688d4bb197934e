// Internal helpers of the data-service layer, shared by its modules: owned C
// strings, the collector of name triples with the layer's limits, the row
// choices of the property queries, and the line reader of the data services'
// own text files. The C surface of the layer is orvadm/ds.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/net_common.hpp"
#include "orvadm/ds.h"

namespace orv::ds {

// Every exported function of the layer runs its body through the library's
// provider guard: a C++ exception (memory exhausted) becomes the failure
// result 0 and never leaves a C function.
using orv::net::guard;

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// A heap string from malloc, released with free.
using CStr = std::unique_ptr<char, FreeDeleter>;

// A resource list received from another function, released on scope exit.
struct RsrcsDeleter {
    void operator()(orvadm_rsrc_t **list) const { orvadm_free_rsrcs(&list); }
};
using OwnedRsrcs = std::unique_ptr<orvadm_rsrc_t *, RsrcsDeleter>;

// A part of a name or a field that may be absent (null in the C records).
using Part = std::optional<std::string_view>;
inline Part part(const char *text) { return text ? Part(text) : std::nullopt; }

// A heap copy (orv::c_copy) of text, null for null text or when memory
// runs out.
char *dup_or_null(const char *text);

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

// The triple array an enumerator collects into: room for
// ORVADM_FULL_NAMES_MAX entries with the null end entry, and a limit of its
// own (98 instances from rows, 99 logical hosts, 99 instances from a file).
class NameTriples {
public:
    enum class Added { kYes, kRefused, kNoMemory };

    explicit NameTriples(std::size_t limit);
    NameTriples(const NameTriples &) = delete;
    NameTriples &operator=(const NameTriples &) = delete;
    ~NameTriples() { free_full_names(slots_.data()); }

    bool full() const { return count_ >= limit_; }
    std::size_t size() const { return count_; }

    // Adds a triple of copies (an absent part stays null). A triple whose
    // full name would exceed ORVADM_FULL_NAME_MAX is refused and does not
    // count against the limit; so is any triple once the limit is reached.
    Added add(Part lh, Part ds, Part inst);

    // The resource list of the triples (set_resources).
    int to_resources(int type, orvadm_rsrc_t ***list) { return set_resources(slots_.data(), type, list); }

    full_name_t **data() { return slots_.data(); }

private:
    std::vector<full_name_t *> slots_;
    std::size_t count_ = 0;
    std::size_t limit_;
};

// The rows chosen for one property query, released on scope exit. The
// properties appear in the order in which the rows are chosen.
class Choices {
public:
    Choices() = default;
    Choices(const Choices &) = delete;
    Choices &operator=(const Choices &) = delete;
    ~Choices() { free_prop_val(items_.data(), static_cast<int>(items_.size())); }

    // Chooses the row of key for table (set_prop_val); true when one was.
    bool choose(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index);
    // Rows chosen so far.
    int chosen() const;
    // The property list of every chosen row (init_ccd_props).
    int build(orvadm_prop_t ***props);

private:
    std::vector<prop_val_t> items_;
};

// A text file of a data service, read line by line as a 256-byte buffer
// holds them: a line of at most kTextMax characters is handed on with its
// newline (the last one may lack it). A line that is longer is passed over
// whole, so that no piece of it is read as a line of its own and no value is
// cut short. Text from a NUL byte to the end of its line is not seen, as the
// string functions on such a buffer would not see it.
class LineReader {
public:
    static constexpr std::size_t kTextMax = 255;

    // Opens the fixed path under the installation root.
    explicit LineReader(std::string_view fixed_path);
    // Reads a stream the caller owns (kept open).
    explicit LineReader(std::FILE *stream);
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader();

    bool is_open() const { return file_ != nullptr; }
    // The next line, or false at the end of the file or when reading failed.
    bool next(std::string &line);
    // Reading failed (a directory in the file's place, an I/O error): what
    // was read is not the file's content, and the caller fails.
    bool failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

private:
    std::FILE *file_;
    bool owned_;
};

}  // namespace orv::ds
