// The C++ side of the concurrent query load, for ThreadSanitizer: walks the
// resource tree of the cluster under ORVADM_ROOT through the provider
// functions themselves, records every answer single-threaded, then lets
// many threads ask the same queries at once and compares each answer with
// the recorded one. Built against a library compiled with -fsanitize=thread
// (tests/tsan/run.sh); a race makes ThreadSanitizer report and the run fail.
//
//   tsan_load [THREADS [PASSES [SECONDS]]]
//
// The load is bounded by count and time: every query runs at least once
// under load, then the threads go on until every query ran PASSES times or
// SECONDS have passed. Exit status 0 when every answer matched.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orvadm/config.h"
#include "orvadm/providers.h"
#include "orvadm/records.h"

namespace {

// The provider functions of one type code, looked up by the names the
// provider contract gives them; a provider that is not in the library
// leaves its slots empty.
struct Slots {
    // Each ask function tests its slot for null before the call and answers "empty", so a type
    // without a provider still gives a comparable answer.
    orvadm_state_fn state = nullptr;
    orvadm_props_fn props = nullptr;
    orvadm_child_types_fn child_types = nullptr;
    orvadm_rsrcs_fn children = nullptr;
    orvadm_rsrcs_fn primaries = nullptr;
    orvadm_rsrc_fn current_primary = nullptr;
    orvadm_rsrcs_fn poss_mastered = nullptr;
    orvadm_rsrcs_fn affiliates = nullptr;
    orvadm_is_child_fn is_child = nullptr;
};

// Searches the libraries already loaded into the process and gives null for an unknown name. The
// cast takes the caller's word for the signature, so Fn must be the type of the function that has
// this name.
template <typename Fn>
Fn find(const std::string &name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name.c_str()));
}

// prefix: the type-specific provider, or "" for the generic data-service
// handlers; is_child: the provider's own is-child function, or "" for the
// generic one.
Slots slots(const std::string &prefix, const std::string &is_child) {
    Slots s;
    // "lhost" gives names such as orvadm_get_lhost_state, and the empty prefix gives
    // orvadm_get_state.
    std::string p = prefix.empty() ? "orvadm_get_" : "orvadm_get_" + prefix + "_";
    s.state = find<orvadm_state_fn>(p + "state");
    s.props = find<orvadm_props_fn>(p + "props");
    s.child_types = find<orvadm_child_types_fn>(prefix.empty() ? "orvadm_get_child_types" : p + "child_types");
    s.children = find<orvadm_rsrcs_fn>(p + "children");
    s.primaries = find<orvadm_rsrcs_fn>(p + "primaries");
    s.current_primary = find<orvadm_rsrc_fn>(p + "current_primary");
    s.poss_mastered = find<orvadm_rsrcs_fn>(p + "poss_mastered");
    s.affiliates = find<orvadm_rsrcs_fn>(p + "affiliates");
    // Chosen apart from the prefix, because a type can have its own queries and still use the
    // generic check: cnode gets orvadm_is_child, lhost gets orvadm_is_lhost_child.
    s.is_child = find<orvadm_is_child_fn>(is_child.empty() ? "orvadm_is_child" : "orvadm_is_" + is_child + "_child");
    return s;
}

// Indexed by type code. A code that is not assigned here keeps a Slots whose pointers are all
// null.
std::vector<Slots> tables() {
    std::vector<Slots> t(ORVADM_TYPE_SLOTS);
    t[ORVADM_TYPE_CLUSTER] = slots("cluster", "cluster");
    for (int type : {ORVADM_TYPE_DS, ORVADM_TYPE_DS_INSTANCE, ORVADM_TYPE_GENERIC_9, ORVADM_TYPE_GENERIC_13})
        t[type] = slots("", "");
    t[ORVADM_TYPE_PARALLEL_SVC] = slots("parallel_svc", "parallel_svc");
    t[ORVADM_TYPE_CNODE] = slots("cnode", "");
    t[ORVADM_TYPE_LHOST] = slots("lhost", "lhost");
    t[ORVADM_TYPE_TRANSPORT] = slots("transport", "");
    t[ORVADM_TYPE_CVM] = slots("cvm", "cvm");
    t[ORVADM_TYPE_CVM_ACCESS] = slots("cvm_access", "cvm_access");
    t[ORVADM_TYPE_PUBLIC_NC] = slots("public_nc", "public_nc");
    t[ORVADM_TYPE_PRIVATE_NC] = slots("private_nc", "");
    t[ORVADM_TYPE_ENDPOINT] = slots("endpoint", "");
    t[ORVADM_TYPE_SRVC_REPLICA] = slots("srvc_replica", "srvc_replica");
    t[ORVADM_TYPE_PNC_ADAPTER] = slots("pnc_adapter", "pnc_adapter");
    return t;
}

// The quotes keep a null pointer apart from a string that reads null, and from an empty one, which
// prints as ''.
std::string str(const char *s) { return s ? std::string("'") + s + "'" : "null"; }

// Takes over the list: it is freed through the local copy of the pointer, so the caller's own
// pointer must not be used afterwards.
std::string rsrcs(int ok, orvadm_rsrc_t **list) {
    std::string out = std::to_string(ok);
    // Stops at the null entry that ends the list. A null list and an empty one both give just the
    // result code.
    for (orvadm_rsrc_t **r = list; r && *r; ++r)
        out += " [" + std::to_string((*r)->type) + " " + str((*r)->name) + " " + str((*r)->label) + "]";
    orvadm_free_rsrcs(&list);
    return out;
}

// Each answer written as text, so answers compare as strings; every answer
// is freed as the bridge frees it.
std::string ask_state(const Slots &s, int type, const char *name) {
    if (!s.state) return "empty";
    orvadm_state_t *st = nullptr;
    int ok = s.state(type, name, &st);
    if (!ok) return "0";
    // The code and text are copied into the string before the struct is freed. Success without a
    // struct reads "1 none", so it differs from a failure, "0".
    std::string out = "1" + (st ? " " + std::to_string(st->code) + " " + str(st->text) : std::string(" none"));
    orvadm_free_state_struct(&st);
    return out;
}

std::string ask_props(const Slots &s, int type, const char *name) {
    if (!s.props) return "empty";
    orvadm_prop_t **list = nullptr;
    int ok = s.props(type, name, &list);
    if (!ok) return "0";
    std::string out = "1";
    for (orvadm_prop_t **p = list; p && *p; ++p)
        out += " [" + std::to_string((*p)->id) + " " + str((*p)->name) + " " + str((*p)->description) + " " +
               str((*p)->value) + "]";
    orvadm_free_props(&list);
    return out;
}

std::string ask_child_types(const Slots &s, int type, const char *name) {
    if (!s.child_types) return "empty";
    int count = 0;
    // Zeroed, so if a provider counts more types than it wrote, the answer shows zeros and not
    // leftover stack contents that could differ between runs.
    int types[ORVADM_TYPE_SLOTS] = {};
    int ok = s.child_types(type, name, &count, types);
    std::string out = std::to_string(ok) + " " + std::to_string(count) + ":";
    // The count above is printed in full, while the listed types stop at the end of the array.
    for (int i = 0; ok && i < count && i < ORVADM_TYPE_SLOTS; ++i) out += " " + std::to_string(types[i]);
    return out;
}

// Takes the bare function and not the Slots, since children, primaries, possibly mastered and
// affiliates share one signature.
std::string ask_list(orvadm_rsrcs_fn fn, int type, const char *name) {
    if (!fn) return "empty";
    orvadm_rsrc_t **list = nullptr;
    int ok = fn(type, name, &list);
    if (!ok) return "0";
    return rsrcs(ok, list);
}

std::string ask_current(const Slots &s, int type, const char *name) {
    if (!s.current_primary) return "empty";
    orvadm_rsrc_t *r = nullptr;
    int ok = s.current_primary(type, name, &r);
    if (!ok) return "0";
    std::string out = "1" + (r ? " [" + std::to_string(r->type) + " " + str(r->name) + " " + str(r->label) + "]"
                               : std::string(" none"));
    orvadm_free_rsrc_struct(&r);
    return out;
}

std::string ask_is_child(const Slots &s, int pt, const char *pn, int ct, const char *cn) {
    if (!s.is_child) return "empty";
    char *label = nullptr;
    int ok = s.is_child(pt, pn, ct, cn, &label);
    // Any nonzero result is written as 1, so two runs compare equal even if the provider uses
    // different nonzero values. The label is read and freed only after success.
    std::string out = std::to_string(ok != 0) + " " + str(ok ? label : nullptr);
    if (ok) std::free(label);
    return out;
}

// One question with its name for reports. Many threads call the same ask at once, so what it
// captures must not change while the pool runs.
struct Query {
    std::string label;
    std::function<std::string()> ask;
};

// Type and name together identify a resource: the same name under two types counts as two entries
// in the set of the walk.
struct Res {
    int type;
    std::string name;
    bool operator<(const Res &o) const { return type != o.type ? type < o.type : name < o.name; }
};

// Children of a resource as the walk sees them.
std::vector<Res> children_of(const std::vector<Slots> &t, const Res &r) {
    // An unusable type code, an empty slot and a failed query all give an empty result, so the
    // walk treats such a resource as a leaf.
    std::vector<Res> out;
    if (r.type <= 0 || r.type >= ORVADM_TYPE_SLOTS || !t[r.type].children) return out;
    orvadm_rsrc_t **list = nullptr;
    if (!t[r.type].children(r.type, r.name.c_str(), &list)) return out;
    for (orvadm_rsrc_t **c = list; c && *c; ++c) {
        // The label stands in for a missing name. An entry with neither cannot be asked about and
        // is left out.
        const char *name = (*c)->name ? (*c)->name : (*c)->label;
        if (name) out.push_back({(*c)->type, name});
    }
    orvadm_free_rsrcs(&list);
    return out;
}

// The lambdas hold a reference into t but their own copy of the name. So t must outlive the
// queries and must not be resized, while the name may go away after the call.
void add_resource_queries(std::vector<Query> &q, const std::vector<Slots> &t, int type, const std::string &name) {
    const Slots &s = t[type];
    std::string tag = "(" + std::to_string(type) + ", " + name + ")";
    q.push_back({"state" + tag, [&s, type, name] { return ask_state(s, type, name.c_str()); }});
    q.push_back({"props" + tag, [&s, type, name] { return ask_props(s, type, name.c_str()); }});
    q.push_back({"child_types" + tag, [&s, type, name] { return ask_child_types(s, type, name.c_str()); }});
    q.push_back({"children" + tag, [&s, type, name] { return ask_list(s.children, type, name.c_str()); }});
    q.push_back({"primaries" + tag, [&s, type, name] { return ask_list(s.primaries, type, name.c_str()); }});
    q.push_back({"current_primary" + tag, [&s, type, name] { return ask_current(s, type, name.c_str()); }});
    q.push_back({"poss_mastered" + tag, [&s, type, name] { return ask_list(s.poss_mastered, type, name.c_str()); }});
    q.push_back({"affiliates" + tag, [&s, type, name] { return ask_list(s.affiliates, type, name.c_str()); }});
}

}  // namespace

int main(int argc, char **argv) {
    // With 0 threads or 0 passes nothing runs, every query counts as never run, and the exit
    // status is 1.
    int threads = argc > 1 ? std::atoi(argv[1]) : 32;
    int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    int seconds = argc > 3 ? std::atoi(argv[3]) : 10;

    // The queries keep references to its elements, so it is built once and not changed afterwards.
    static const std::vector<Slots> t = tables();
    char *cluster = get_local_cluster_name();
    if (!cluster) {
        std::fprintf(stderr, "tsan_load: no cluster name under ORVADM_ROOT\n");
        return 2;
    }
    std::string cluster_name = cluster;
    std::free(cluster);

    // The walk: every resource below the cluster, and who reported it.
    std::set<Res> seen{{ORVADM_TYPE_CLUSTER, cluster_name}};
    // Both the queue of the walk and its result: resources are added at the end while the loop
    // below moves through them, breadth first.
    std::vector<Res> order{{ORVADM_TYPE_CLUSTER, cluster_name}};
    std::vector<std::pair<Res, Res>> edges;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A copy, because push_back inside the loop may move the elements of order and leave a
        // reference dangling.
        Res parent = order[i];
        for (const Res &child : children_of(t, parent)) {
            edges.push_back({parent, child});
            // The edge is kept even for a child seen before, so the is-child query covers each
            // reported pair. Only a new child with a usable type is queued, which also ends the
            // walk when resources refer to each other in a circle.
            if (child.type > 0 && child.type < ORVADM_TYPE_SLOTS && seen.insert(child).second) order.push_back(child);
        }
    }

    std::vector<Query> queries;
    queries.push_back({"cluster name", [] {
                           char *n = get_local_cluster_name();
                           std::string out = str(n);
                           std::free(n);
                           return out;
                       }});
    for (const Res &r : order) add_resource_queries(queries, t, r.type, r.name);
    for (const auto &[p, c] : edges) {
        // Indexing by the parent's type is in range because parents come from order, which admits
        // only usable types. The child's type may lie outside and is only passed on.
        const Slots &s = t[p.type];
        queries.push_back(
            {"is_child(" + std::to_string(p.type) + ", " + p.name + ", " + std::to_string(c.type) + ", " + c.name + ")",
             [&s, p, c] { return ask_is_child(s, p.type, p.name.c_str(), c.type, c.name.c_str()); }});
    }
    // Adds a name that the walk did not supply, for types 1 to 16, including types the walk did
    // not meet or that have no provider.
    for (int type = 1; type <= 16; ++type) add_resource_queries(queries, t, type, "no-such-resource");

    std::vector<std::string> expected;
    // Filled before the first thread starts. From then on queries and expected are only read, so
    // the threads share them without a lock.
    for (const Query &q : queries) expected.push_back(q.ask());

    const std::size_t n = queries.size();
    std::atomic<std::size_t> next{0};
    std::atomic<long> wrong{0};
    // Sized once with all counters at zero; atomics cannot be moved, so this vector could not grow
    // later.
    std::vector<std::atomic<int>> runs(n);
    std::mutex report;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
        pool.emplace_back([&] {
            // Each thread draws the next ticket, so no ticket is run twice. With 100 queries and 3
            // passes the tickets are 0 to 299, and ticket 205 is query 5 in its third pass.
            for (std::size_t i; (i = next.fetch_add(1)) < passes * n;) {
                // Tickets below n skip the clock, so the first pass is completed even when the
                // time is already up.
                if (i >= n && std::chrono::steady_clock::now() > deadline) break;
                std::size_t j = i % n;
                std::string got = queries[j].ask();
                runs[j].fetch_add(1);
                if (got != expected[j]) {
                    std::lock_guard<std::mutex> lock(report);
                    // fetch_add gives the count before this one, so the first 20 mismatches are
                    // printed and later ones only counted. The lock keeps the reports from mixing.
                    if (wrong.fetch_add(1) < 20)
                        std::fprintf(stderr, "tsan_load: %s answered %s instead of %s\n", queries[j].label.c_str(),
                                     got.c_str(), expected[j].c_str());
                }
            }
        });
    }
    // All threads must have ended before the counters are summed and the captured locals go out of
    // scope.
    for (std::thread &th : pool) th.join();

    long total = 0, never = 0;
    for (std::size_t j = 0; j < n; ++j) {
        total += runs[j].load();
        if (runs[j].load() == 0) ++never;
    }
    std::set<int> types;
    for (const Res &r : order) types.insert(r.type);
    std::string type_list;
    for (int type : types) type_list += " " + std::to_string(type);
    std::fprintf(stderr,
                 "tsan_load: %zu resources (types%s), %zu queries, %ld runs by %d threads, %ld wrong, %ld never ran\n",
                 order.size(), type_list.c_str(), n, total, threads, wrong.load(), never);
    // Queries that never ran fail the run too, so a load that compared nothing cannot pass.
    return wrong.load() == 0 && never == 0 ? 0 : 1;
}
