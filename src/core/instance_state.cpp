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

#include "core/cnode.hpp"
#include "core/lhost.hpp"
#include "core/names.hpp"
#include "core/states.hpp"
#include "orvadm/providers.h"
#include "platform/message.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"
#include "util/config.hpp"
#include "util/dstype.hpp"

namespace {

constexpr const char *kUnknown = "Unknown";
// The longest line read from the status commands.
constexpr std::size_t kCommandLineMax = 98;
// The longest first line read from an NFS status file.
constexpr std::size_t kStatusLineMax = 255;

using orv::ds::settle;
using orv::ds::State;

// The data service's state code: 1 on, 2 off, 6 when it cannot be had.
int ds_code(std::string_view ds) {
    std::optional<State> st = orv::ds::service_state(ds);
    return st ? st->code : ORVADM_STATE_UNKNOWN;
}

const State kUnknownState{ORVADM_STATE_UNKNOWN, kUnknown};

// ---- Database instances -------------------------------------------------

const char *dbms_kind(std::string_view type) {
    if (type == "ORACLE") return "oracle";
    if (type == "SYBASE") return "sybase";
    if (type == "INFORMIX") return "informix";
    return nullptr;
}

}  // namespace

namespace orv::ds {

State dbms_state(const char *inst, std::string_view type, const char *lh) {
    const char *kind = dbms_kind(type);
    if (kind == nullptr) return kUnknownState;
    int ds = ds_code(kind);
    if (ds != ORVADM_STATE_UP) return settle(ds, ORVADM_STATE_UNKNOWN, kUnknown);
    std::optional<std::string> first;
    orv::CommandResult r = orv::run_lines(orv::cmdline::instquery_line(lh, inst, kind), kCommandLineMax,
                                          [&](std::string_view line) {
                                              if (!first) first = std::string(line);
                                          });
    if (!r.started || !first) return kUnknownState;
    if (first->find("OFFLINE") != std::string::npos) return settle(ds, ORVADM_STATE_DOWN, "Down");
    if (first->find("ONLINE") != std::string::npos) return settle(ds, ORVADM_STATE_UP, "Up");
    return kUnknownState;
}

// ---- Instances watched by the process monitor ---------------------------

State other_state(const char *inst, const char *lh, const char *ds_name) {
    int ds = ds_code(ds_name);
    if (ds != ORVADM_STATE_UP) return settle(ds, ORVADM_STATE_UNKNOWN, kUnknown);
    std::optional<std::string> master = orv::lhost::master(lh);
    if (!master) return kUnknownState;
    std::string line = orv::cmdline::procwatch_line(inst, *master);
    orv::CommandResult r = orv::run_lines(line, kCommandLineMax, [](std::string_view) {});
    if (!r.started) {
        orv::message("ORV:: get_other_inst_state: failed to open pipe : %s.\n", line.c_str());
        return kUnknownState;
    }
    switch (r.exit_code()) {
    case 0:
        return settle(ds, ORVADM_STATE_UP, "Up");
    case 1:
        return settle(ds, ORVADM_STATE_DOWN, "Down");
    default:
        return kUnknownState;  // another status, or ended by a signal
    }
}

// ---- NFS ----------------------------------------------------------------

// The HA host address of node id: the whole value of its key, or nothing.
std::optional<std::string> ha_host(cdb_handle_t *cdb, int id) {
    if (cdb == nullptr || id < 0) return std::nullopt;
    return orv::cdb_value(cdb, orv::node_key(id, "hahost"));
}

}  // namespace orv::ds

namespace {

// The logical host name as a safe part of a file name: bytes outside
// [A-Za-z0-9._-] written %XX, at most 64 characters of it kept (the unique
// suffix makes the name unique, the host name only helps a reader).
std::string file_name_part(std::string_view lh) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : lh) {
        const auto c = static_cast<unsigned char>(ch);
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
}  // namespace

namespace orv::ds {

State nfs_state(const char *lh) {
    int ds = ds_code("nfs");
    if (ds != ORVADM_STATE_UP) return settle(ds, ORVADM_STATE_UNKNOWN, kUnknown);

    std::optional<orv::lhost::State> lh_state = orv::lhost::state(lh);
    if (!lh_state) {
        orv::message("dsistate: get_nfs_state() - error getting state for lh %s.\n", lh);
        return kUnknownState;
    }
    const int lh_code = lh_state->code;
    if (lh_code == ORVADM_STATE_DOWN || lh_code == ORVADM_STATE_FAILED) return settle(ds, ORVADM_STATE_DOWN, "Not Ok");
    if (lh_code != ORVADM_STATE_UP) return kUnknownState;

    std::optional<std::string> master = orv::lhost::master(lh);
    if (!master) {
        orv::message("dsistate: get_nfs_state() -- error getting curr. master.\n");
        return kUnknownState;
    }
    std::optional<std::string> local = orv::cnode::local_node_name();
    if (!local || local->empty()) {
        orv::message("dsistate: get_nfs_state() - err. getting local node name.\n");
        return kUnknownState;
    }
    const std::string status = std::string(orv::paths::kNfsStatusDir) + lh + "/status";

    std::string to_read = orv::rooted(status);
    std::optional<TempFile> copy;
    orv::Cdb cdb;
    if (*master != *local) {
        cdb = orv::Cdb::cluster();
        if (!cdb) {
            orv::message("dsistate: get_nfs_state() -- error opening cdb.\n");
            return kUnknownState;
        }
        std::optional<int> id = orv::config::node_id(cdb, *master);
        if (!id) {
            orv::message("dsistate: get_nfs_state() - err. getting node id.\n");
            return kUnknownState;
        }
        std::optional<std::string> host = ha_host(cdb.get(), *id);
        if (!host) {
            orv::message("dsistate: get_nfs_state() - err. getting ip addr.\n");
            return kUnknownState;
        }
        copy.emplace(lh);
        if (!copy->made()) {
            orv::message("dsistate: get_nfs_state() -- can't open the file -- %s.\n", copy->path().c_str());
            return kUnknownState;
        }
        std::string line = orv::remote_copy_line(orv::paths::kRcp, *host, to_read, copy->path());
        orv::CommandResult r = orv::run_status(line, orv::Remote{*host});
        if (!r.started) {
            orv::message("dsistate:     \t    \t    \tget_nfs_state() -- Cannot rcp NFS status file.\n");
            orv::message("cmdbuf is -- %s.\n", line.c_str());
            return kUnknownState;
        }
        // A copy cut off by the time limit may have written part of the
        // file: it is emptied, as the copy from a host that cannot be
        // reached leaves it.
        if (r.timed_out && ::truncate(copy->path().c_str(), 0) != 0) return kUnknownState;
        // A failed copy leaves the file empty: it is read like any other.
        to_read = copy->path();
    }
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(to_read.c_str(), "re"));
    if (!f) {
        orv::message("dsistate: get_nfs_state() -- can't open the file -- %s.\n", to_read.c_str());
        return kUnknownState;
    }
    std::optional<std::string> text = first_line(f.get());
    if (!text) {
        orv::message("dsistate:     \t    \t    \tget_nfs_state() -- can't read the file -- %s.\n", to_read.c_str());
        return kUnknownState;
    }
    return orv::ds::nfs_text_state(*text);
}

}  // namespace orv::ds

namespace {

using orv::ds::dbms_state;
using orv::ds::kNfsOutOfMemory;
using orv::ds::nfs_state;
using orv::ds::other_state;

// The classified full name of an instance.
struct Instance {
    orv::ds::NameParts names;
    std::string_view type;
};

std::optional<Instance> classify(std::string_view full) {
    std::optional<orv::ds::NameParts> names = orv::ds::split_name(full);
    if (!names) return std::nullopt;
    std::optional<std::string_view> type = orv::ds::type_of(names->ds);
    if (!type) return std::nullopt;
    return Instance{std::move(*names), *type};
}

// The state of a classified instance, by the kind of its data service.
State kind_state(const Instance &i) {
    const orv::ds::NameParts &n = i.names;
    if (dbms_kind(i.type) != nullptr) return dbms_state(n.inst.c_str(), i.type, n.lh.c_str());
    if (i.type == "NFS") return nfs_state(n.lh.c_str());
    return other_state(n.inst.c_str(), n.lh.c_str(), n.ds.c_str());
}
// The message said when no record can be had for a classified instance.
const char *kind_out_of_memory(const Instance &i) { return i.type == "NFS" ? kNfsOutOfMemory : nullptr; }

}  // namespace

namespace orv::ds {

State settle(int ds_code, int code, Part text) {
    if (ds_code == ORVADM_STATE_UNKNOWN || !text) return kUnknownState;
    if (ds_code == ORVADM_STATE_DOWN) return State{ORVADM_STATE_DOWN, "Down"};
    return State{code, std::string(*text)};
}

State nfs_text_state(std::string_view text) {
    const std::string status = upper(text);
    if (status == "OK") return settle(ORVADM_STATE_UP, ORVADM_STATE_UP, "Ok");
    if (status == "NOTOK") return settle(ORVADM_STATE_UP, ORVADM_STATE_DOWN, "Not Ok");
    return settle(ORVADM_STATE_UP, ORVADM_STATE_UNKNOWN, kUnknown);
}

std::optional<State> instance_state(std::string_view full) {
    std::optional<Instance> i = classify(full);
    if (!i) return std::nullopt;
    return kind_state(*i);
}

const char *instance_out_of_memory(std::string_view full) {
    std::optional<Instance> i = classify(full);
    return i ? kind_out_of_memory(*i) : nullptr;
}

}  // namespace orv::ds
