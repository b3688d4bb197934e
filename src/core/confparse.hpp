// The hadsconf files of the data services that keep their instances in one:
// how such a file is read, where it is, and its two readings (the instances,
// and the settings of one instance). The readings run over an open reader, so
// that they can be driven from any stream (the fuzz target reads them from
// memory).
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/names.hpp"
#include "core/queries.hpp"
#include "orvadm/ds.h"
#include "platform/line_reader.hpp"

namespace orv::ds {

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

// The hadsconf file (a fixed path) and property table of a file-based kind.
struct ConfFile {
    const char *path;
    const orvadm_prop_t *table;
    int count;
};
std::optional<ConfFile> conf_file(std::string_view type);

// The value of key in a "key = value" line (get_value).
std::optional<std::string_view> value_in(std::string_view line, std::string_view key);

// The properties of instance inst from the hadsconf file of its kind.
ListAnswer<orvadm_prop_t> conf_properties(std::string_view type, std::string_view inst);

// Collects the instances of the file, all of them or those on the logical
// host lh, under the type name, until the file ends or the collector is
// full. False when memory runs out.
bool scan_instances(LineReader &in, const char *type, const char *lh, NameTriples &out);

// Fills the count zero-filled records of props from the block of instance
// inst: NAME first, then the block's settings in file order. Returns the
// number of records filled.
int scan_properties(LineReader &in, const orvadm_prop_t *table, int count, const char *inst, orvadm_prop_t **props);

}  // namespace orv::ds
