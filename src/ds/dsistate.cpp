// The state of a data-service instance (type 3): database instances through
// the database status command, NFS from the fault monitor's status file of
// the logical host (copied from the node that masters it), every other kind
// through the process monitor's query. The data service's own state comes
// first: an instance of a data service that is off is down, one whose data
// service has no known state is unknown.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ds/dsutil.hpp"
#include "native/cnode.hpp"
#include "orvadm/config.h"
#include "orvadm/dstype.h"
#include "orvadm/providers.h"
#include "platform/message.hpp"
#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/paths.hpp"

namespace {

constexpr const char *kUnknown = "Unknown";
// The longest line read from the status commands.
constexpr std::size_t kCommandLineMax = 98;
// The longest first line read from an NFS status file.
constexpr std::size_t kStatusLineMax = 255;

// The data service's state code: 1 on, 2 off, 6 when it cannot be had.
int ds_code(const char *ds) {
    orvadm_state_t *st = nullptr;
    if (!glue_get_ds_state(ds, &st)) return ORVADM_STATE_UNKNOWN;
    int code = st->code;
    orvadm_free_state_struct(&st);
    return code;
}

// Runs a kind's finding on a new record; the record is handed over only
// when the finding could be stored in it.
template <typename Fill>
int with_record(orvadm_state_t **state, Fill &&fill, const char *out_of_memory = nullptr) {
    auto *rec = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
    if (rec == nullptr) {
        if (out_of_memory != nullptr) orv::message("%s", out_of_memory);
        return 0;
    }
    if (!orv::ds::guard([&] { return fill(rec); })) {
        orvadm_free_state_struct(&rec);
        return 0;
    }
    *state = rec;
    return 1;
}

int unknown(orvadm_state_t *rec) { return init_state(ORVADM_STATE_UNKNOWN, ORVADM_STATE_UNKNOWN, kUnknown, rec); }

// ---- Database instances -------------------------------------------------

const char *dbms_kind(const char *type) {
    if (std::strcmp(type, "ORACLE") == 0) return "oracle";
    if (std::strcmp(type, "SYBASE") == 0) return "sybase";
    if (std::strcmp(type, "INFORMIX") == 0) return "informix";
    return nullptr;
}

std::string instquery_line(const char *lh, const char *inst, const char *kind) {
    return orv::shell_quote(orv::rooted(orv::paths::kInstquery)) + " -h " + orv::shell_quote(lh) + " -i " +
           orv::shell_quote(inst) + " -s " + orv::shell_quote(kind);
}

int dbms_fill(const char *inst, const char *type, const char *lh, orvadm_state_t *rec) {
    const char *kind = dbms_kind(type);
    if (kind == nullptr) return unknown(rec);
    int ds = ds_code(kind);
    if (ds != ORVADM_STATE_UP) return init_state(ds, ORVADM_STATE_UNKNOWN, kUnknown, rec);
    std::optional<std::string> first;
    orv::CommandResult r = orv::run_lines(instquery_line(lh, inst, kind), kCommandLineMax, [&](std::string_view line) {
        if (!first) first = std::string(line);
    });
    if (!r.started || !first) return unknown(rec);
    if (first->find("OFFLINE") != std::string::npos) return init_state(ds, ORVADM_STATE_DOWN, "Down", rec);
    if (first->find("ONLINE") != std::string::npos) return init_state(ds, ORVADM_STATE_UP, "Up", rec);
    return unknown(rec);
}

// ---- Instances watched by the process monitor ---------------------------

// The current master of the logical host, or nothing.
std::optional<std::string> current_master(const char *lh) {
    orvadm_rsrc_t *r = nullptr;
    if (!orvadm_get_lhost_current_primary(ORVADM_TYPE_LHOST, lh, &r) || r == nullptr) return std::nullopt;
    std::optional<std::string> name = r->name ? std::optional<std::string>(r->name) : std::nullopt;
    orvadm_free_rsrc_struct(&r);
    return name;
}

std::string procwatch_line(const char *inst, const std::string &master) {
    return orv::shell_quote(orv::rooted(orv::paths::kProcwatch)) + " -q " + orv::shell_quote(inst) + " -h " +
           orv::shell_quote(master);
}

int other_fill(const char *inst, const char *lh, const char *ds_name, orvadm_state_t *rec) {
    int ds = ds_code(ds_name);
    if (ds != ORVADM_STATE_UP) return init_state(ds, ORVADM_STATE_UNKNOWN, kUnknown, rec);
    std::optional<std::string> master = current_master(lh);
    if (!master) return unknown(rec);
    std::string line = procwatch_line(inst, *master);
    orv::CommandResult r = orv::run_lines(line, kCommandLineMax, [](std::string_view) {});
    if (!r.started) {
        orv::message("ORV:: get_other_inst_state: failed to open pipe : %s.\n", line.c_str());
        return unknown(rec);
    }
    switch (r.exit_code()) {
        case 0:
            return init_state(ds, ORVADM_STATE_UP, "Up", rec);
        case 1:
            return init_state(ds, ORVADM_STATE_DOWN, "Down", rec);
        default:
            return unknown(rec);  // another status, or ended by a signal
    }
}

// ---- NFS ----------------------------------------------------------------

// The HA host address of node id: the whole value of its key, or nothing.
std::optional<std::string> ha_host(cdb_handle_t *cdb, int id) {
    if (cdb == nullptr || id < 0) return std::nullopt;
    return orv::cdb_value(cdb, orv::node_key(id, "hahost"));
}

// The logical host name as a safe part of a file name: bytes outside
// [A-Za-z0-9._-] written %XX, at most 64 characters of it kept (the unique
// suffix makes the name unique, the host name only helps a reader).
std::string file_name_part(std::string_view lh) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : lh) {
        if (out.size() >= 64) break;
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    if (out.empty() || out == "." || out == "..") out = "%2E" + out;
    return out;
}

// A temporary file made for one query: created exclusively under a unique
// name (never an existing file or link), removed when the query ends.
class TempFile {
public:
    explicit TempFile(const std::string &lh) {
        std::string tmpl = orv::rooted(orv::paths::kTmpDir) + "/" + file_name_part(lh) + "_nfs.remote_statXXXXXX";
        int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            path_ = tmpl;
        } else {
            failed_path_ = tmpl;
        }
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    bool made() const { return !path_.empty(); }
    const std::string &path() const { return made() ? path_ : failed_path_; }

private:
    std::string path_;
    std::string failed_path_;
};

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// The first line of the file, cut at its newline; "" for an empty line,
// nothing when the file holds no line.
std::optional<std::string> first_line(std::FILE *f) {
    char buf[kStatusLineMax + 1];
    if (std::fgets(buf, sizeof buf, f) == nullptr) return std::nullopt;
    std::string line(buf);
    std::size_t nl = line.find('\n');
    if (nl != std::string::npos) line.resize(nl);
    return line;
}

int nfs_fill(const char *lh, orvadm_state_t *rec) {
    int ds = ds_code("nfs");
    if (ds != ORVADM_STATE_UP) return init_state(ds, ORVADM_STATE_UNKNOWN, kUnknown, rec);

    orvadm_state_t *lh_state = nullptr;
    if (!orvadm_get_lhost_state(ORVADM_TYPE_LHOST, lh, &lh_state)) {
        orv::message("dsistate: get_nfs_state() - error getting state for lh %s.\n", lh);
        return unknown(rec);
    }
    int lh_code = lh_state->code;
    orvadm_free_state_struct(&lh_state);
    if (lh_code == ORVADM_STATE_DOWN || lh_code == ORVADM_STATE_FAILED)
        return init_state(ds, ORVADM_STATE_DOWN, "Not Ok", rec);
    if (lh_code != ORVADM_STATE_UP) return unknown(rec);

    std::optional<std::string> master = current_master(lh);
    if (!master) {
        orv::message("dsistate: get_nfs_state() -- error getting curr. master.\n");
        return unknown(rec);
    }
    std::optional<std::string> local = orv::cnode::local_node_name();
    if (!local || local->empty()) {
        orv::message("dsistate: get_nfs_state() - err. getting local node name.\n");
        return unknown(rec);
    }
    const std::string status = std::string(orv::paths::kNfsStatusDir) + lh + "/status";

    std::string to_read = orv::rooted(status);
    std::optional<TempFile> copy;
    orv::Cdb cdb;
    if (*master != *local) {
        cdb = orv::Cdb::cluster();
        if (!cdb) {
            orv::message("dsistate: get_nfs_state() -- error opening cdb.\n");
            return unknown(rec);
        }
        int id = GetNodeID(cdb.get(), master->c_str());
        if (id < 0) {
            orv::message("dsistate: get_nfs_state() - err. getting node id.\n");
            return unknown(rec);
        }
        std::optional<std::string> host = ha_host(cdb.get(), id);
        if (!host) {
            orv::message("dsistate: get_nfs_state() - err. getting ip addr.\n");
            return unknown(rec);
        }
        copy.emplace(lh);
        if (!copy->made()) {
            orv::message("dsistate: get_nfs_state() -- can't open the file -- %s.\n", copy->path().c_str());
            return unknown(rec);
        }
        std::string line = orv::remote_copy_line(orv::paths::kRcp, *host, to_read, copy->path());
        orv::CommandResult r = orv::run_status(line);
        if (!r.started) {
            orv::message("dsistate:     \t    \t    \tget_nfs_state() -- Cannot rcp NFS status file.\n");
            orv::message("cmdbuf is -- %s.\n", line.c_str());
            return unknown(rec);
        }
        // A failed copy leaves the file empty: it is read like any other.
        to_read = copy->path();
    }
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(to_read.c_str(), "re"));
    if (!f) {
        orv::message("dsistate: get_nfs_state() -- can't open the file -- %s.\n", to_read.c_str());
        return unknown(rec);
    }
    std::optional<std::string> text = first_line(f.get());
    if (!text) {
        orv::message("dsistate:     \t    \t    \tget_nfs_state() -- can't read the file -- %s.\n", to_read.c_str());
        return unknown(rec);
    }
    return create_nfs_state(text->c_str(), rec);
}

}  // namespace

extern "C" {

int init_state(int ds_code, int code, const char *text, orvadm_state_t *rec) {
    if (rec == nullptr) return 0;
    if (ds_code == ORVADM_STATE_UNKNOWN || text == nullptr) {
        code = ORVADM_STATE_UNKNOWN;
        text = kUnknown;
    } else if (ds_code == ORVADM_STATE_DOWN) {
        code = ORVADM_STATE_DOWN;
        text = "Down";
    }
    char *copy = orv::c_copy(text);
    if (copy == nullptr) return 0;
    std::free(rec->text);
    rec->code = code;
    rec->text = copy;
    return 1;
}

int create_nfs_state(const char *text, orvadm_state_t *rec) {
    if (text == nullptr || rec == nullptr) return 0;
    char *upper = nullptr;
    if (!str_toupper(text, &upper)) return 0;
    orv::ds::CStr owned(upper);
    if (std::strcmp(upper, "OK") == 0) return init_state(ORVADM_STATE_UP, ORVADM_STATE_UP, "Ok", rec);
    if (std::strcmp(upper, "NOTOK") == 0) return init_state(ORVADM_STATE_UP, ORVADM_STATE_DOWN, "Not Ok", rec);
    return init_state(ORVADM_STATE_UP, ORVADM_STATE_UNKNOWN, kUnknown, rec);
}

int get_ip_addr(cdb_handle_t *cdb, int id, char *buf) {
    if (buf == nullptr) return 0;
    return orv::ds::guard([&] {
        std::optional<std::string> addr = ha_host(cdb, id);
        // An address that does not fit is refused, never cut short.
        if (!addr || addr->size() >= ORVADM_IP_ADDR_MAX) return 0;
        std::memcpy(buf, addr->c_str(), addr->size() + 1);
        return 1;
    });
}

int get_dbms_inst_state(const char *inst, const char *type, const char *lh, orvadm_state_t **state) {
    if (inst == nullptr || type == nullptr || lh == nullptr || state == nullptr) return 0;
    return with_record(state, [&](orvadm_state_t *rec) { return dbms_fill(inst, type, lh, rec); });
}

int get_other_inst_state(const char *inst, const char *lh, const char *ds, orvadm_state_t **state) {
    if (inst == nullptr || lh == nullptr || ds == nullptr || state == nullptr) return 0;
    return with_record(state, [&](orvadm_state_t *rec) { return other_fill(inst, lh, ds, rec); });
}

int get_nfs_state(const char *lh, orvadm_state_t **state) {
    if (lh == nullptr || state == nullptr) {
        orv::message("dsistate: get_nfs_state(): invalid input args.\n");
        return 0;
    }
    // This message has never had a line end.
    return with_record(
        state, [&](orvadm_state_t *rec) { return nfs_fill(lh, rec); }, "dsistate: get_nfs_state(): out of memory.");
}

int glue_get_dsi_state(const char *full, orvadm_state_t **state) {
    if (full == nullptr || state == nullptr) return 0;
    *state = nullptr;
    char *lh = nullptr, *ds = nullptr, *inst = nullptr;
    if (!get_names(full, &lh, &ds, &inst)) return 0;
    orv::ds::CStr lh_owned(lh), ds_owned(ds), inst_owned(inst);
    const char *type = get_ds_type(ds);
    if (type == nullptr) return 0;
    if (dbms_kind(type) != nullptr) return get_dbms_inst_state(inst, type, lh, state);
    if (std::strcmp(type, "NFS") == 0) return get_nfs_state(lh, state);
    return get_other_inst_state(inst, lh, ds, state);
}

}  // extern "C"
