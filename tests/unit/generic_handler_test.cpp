// The generic resource handlers for a data service (type 2) and its
// instances (type 3) answer exactly as the glue_* exports of the same query:
// the result, what is left in the out-parameter (untouched, null or a
// record), the records and the lines printed, for good names and bad ones,
// null names and null out-parameters.
#include <functional>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "orvadm/ds.h"
#include "orvadm/providers.h"

namespace {

using dstest::Lines;

constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";

// Rows for two Oracle instances on two hosts, one HTTP instance and three state flags, one of them
// not a number. lh2 has no LOGHOST row, yet its instance ora2 is still expected among the children
// of ORACLE.
const char *kRows =
    "LOGHOST:lh1:node1:dg1:ip1\n"
    "LOGHOST_DS:lh1:oracle\n"
    "LOGHOST_DS:lh1:nfs\n"
    "DS_STATE:oracle:1\n"
    "DS_STATE:nfs:0\n"
    "DS_STATE:sybase:on\n"
    "DS_INFO:oracle:1::8.0:/opt/oracle\n"
    "DS_INFO:NSHTTP:1::3.0:/opt/http\n"
    "HAORACLE:x:ora1:lh1:60\n"
    "HAORACLE:x:ora2:lh2:60\n"
    "NSHTTP:web1:lh1:/opt/http:3:80\n";

// One list serves the service queries and the instance queries, so each also meets names of the
// other's form. It mixes upper and lower case, services without rows, an instance that does not
// exist, and names that are empty, null or without dots.
const std::vector<const char *> kNames = {
    nullptr,         "",        "ORACLE",          "oracle",          "ha-nfs",      "SYBASE",        "HTTP",
    "payroll",       "OPS",     "lh1.ORACLE.ora1", "lh2.ORACLE.ora2", "lh1.NFS.lh1", "lh1.HTTP.web1", "lh9.ORACLE.none",
    "lh1.PAYROLL.x", "no-dots",
};

// What one call answered: its result, then what it left in the
// out-parameter, then what it printed.
struct Outcome {
    int result;
    // Either the single word "untouched" or "null", or the text of the record or list that was
    // left.
    Lines out;
    std::string printed;
    // Compares the printed text too, so two calls with equal records but different messages count
    // as different.
    bool operator==(const Outcome &) const = default;
};

// Lets gtest print both outcomes when a comparison fails. It stands in the namespace of Outcome so
// that argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    os << o.result << " [";
    for (const std::string &l : o.out) os << l << ";";
    return os << "] printed \"" << o.printed << "\"";
}

// Runs call with stdout captured.
template <typename Call>
Outcome captured(Call call, std::function<Lines()> left) {
    // The order matters: left reads the variable that call fills, so it must run second, and it
    // runs after the capture has ended so that nothing it does counts as printed by the call.
    testing::internal::CaptureStdout();
    int result = call();
    std::string printed = testing::internal::GetCapturedStdout();
    return Outcome{result, left(), printed};
}

using StateCall = int (*)(const char *, orvadm_state_t **);

// Tells three endings apart by address. The pointer starts at a static record that no query hands
// out: still there means untouched, null means cleared, anything else is a record to show and
// free. Without an out-parameter the pointer cannot move, so the answer is "untouched".
Outcome state_outcome(StateCall call, const char *name, bool with_out) {
    static orvadm_state_t untouched;
    orvadm_state_t *rec = &untouched;
    return captured([&] { return call(name, with_out ? &rec : nullptr); },
                    [&]() -> Lines {
                        if (rec == &untouched) return {"untouched"};
                        if (rec == nullptr) return {"null"};
                        Lines l = {std::to_string(rec->code) + "|" + dstest::str(rec->text)};
                        orvadm_free_state_struct(&rec);
                        return l;
                    });
}

// Overloads that let list_outcome free either kind of list by its type. They take the pointer by
// value, so the caller's own variable keeps the old address and must not be used again.
void orv_free(orvadm_rsrc_t **list) { orvadm_free_rsrcs(&list); }
void orv_free(orvadm_prop_t **list) { orvadm_free_props(&list); }

// The list form of state_outcome: the address of a static empty list marks an out-parameter that
// was not written. show has to return copies, because the list is freed right after it. T cannot
// be deduced from the arguments, so callers name it.
template <typename T, typename Call, typename Show>
Outcome list_outcome(Call call, const char *name, bool with_out, Show show) {
    static T *untouched[1] = {nullptr};
    T **list = untouched;
    return captured([&] { return call(name, with_out ? &list : nullptr); },
                    [&]() -> Lines {
                        if (list == untouched) return {"untouched"};
                        if (list == nullptr) return {"null"};
                        Lines l = show(list);
                        orv_free(list);
                        return l;
                    });
}

// These wrappers fix the type argument, which gives the generic handlers the same signature as the
// glue exports and lets one comparison take either.
int generic_ds_state(const char *n, orvadm_state_t **s) { return orvadm_get_state(ORVADM_TYPE_DS, n, s); }
int generic_dsi_state(const char *n, orvadm_state_t **s) { return orvadm_get_state(ORVADM_TYPE_DS_INSTANCE, n, s); }
int generic_ds_props(const char *n, orvadm_prop_t ***p) { return orvadm_get_props(ORVADM_TYPE_DS, n, p); }
int generic_dsi_props(const char *n, orvadm_prop_t ***p) { return orvadm_get_props(ORVADM_TYPE_DS_INSTANCE, n, p); }
int generic_children(const char *n, orvadm_rsrc_t ***l) { return orvadm_get_children(ORVADM_TYPE_DS, n, l); }
int generic_affiliates(const char *n, orvadm_rsrc_t ***l) { return orvadm_get_affiliates(ORVADM_TYPE_DS, n, l); }

// Compares 2 queries for 16 names, with and without an out-parameter: 64 pairs of outcomes.
// Equality alone would also hold if both sides failed alike, so a few answers are pinned
// afterwards.
TEST(GenericHandlers, StatesAnswerAsTheGlueExports) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    struct Pair {
        const char *what;
        StateCall generic, glue;
    };
    for (Pair p : {Pair{"ds state", generic_ds_state, glue_get_ds_state},
                   Pair{"instance state", generic_dsi_state, glue_get_dsi_state}}) {
        for (const char *name : kNames) {
            for (bool with_out : {true, false}) {
                EXPECT_EQ(state_outcome(p.generic, name, with_out), state_outcome(p.glue, name, with_out))
                    << p.what << " of " << dstest::str(name) << (with_out ? "" : " without out-parameter");
            }
        }
    }
    // The table is not trivially equal: it holds answers and failures of each kind.
    EXPECT_EQ(state_outcome(generic_ds_state, "oracle", true).out, Lines{"1|Up"});
    // On a null name the service query clears the out-parameter, while the instance query leaves
    // it as it was. The generic handler has to keep this difference.
    EXPECT_EQ(state_outcome(generic_ds_state, nullptr, true).out, Lines{"null"});
    EXPECT_EQ(state_outcome(generic_dsi_state, nullptr, true).out, Lines{"untouched"});
}

// The list query of the generic handler and of the glue export answer the
// same for every name, with and without an out-parameter.
template <typename T, typename Show>
void expect_same_lists(const char *what, int (*generic)(const char *, T ***), int (*glue)(const char *, T ***),
                       Show show) {
    for (const char *name : kNames)
        for (bool with_out : {true, false})
            EXPECT_EQ(list_outcome<T>(generic, name, with_out, show), list_outcome<T>(glue, name, with_out, show))
                << what << " of " << dstest::str(name) << (with_out ? "" : " without out-parameter");
}

// The four list queries go through the same comparison; the pinned answers show that real lists
// were compared. The children of ORACLE come from both hosts, in the order of their rows.
TEST(GenericHandlers, ListsAnswerAsTheGlueExports) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    expect_same_lists<orvadm_prop_t>("ds props", generic_ds_props, glue_get_ds_prop, dstest::props);
    expect_same_lists<orvadm_prop_t>("instance props", generic_dsi_props, glue_get_dsi_prop, dstest::props);
    expect_same_lists<orvadm_rsrc_t>("children", generic_children, glue_get_ds_children, dstest::rsrcs);
    expect_same_lists<orvadm_rsrc_t>("affiliates", generic_affiliates, glue_get_ds_lh, dstest::rsrcs);
    EXPECT_EQ(list_outcome<orvadm_rsrc_t>(generic_children, "ORACLE", true, dstest::rsrcs).out,
              (Lines{"3|lh1.ORACLE.ora1|ora1", "3|lh2.ORACLE.ora2|ora2"}));
    // For a null name, too, the queries differ: instance properties leave null, affiliates leave
    // the out-parameter alone.
    EXPECT_EQ(list_outcome<orvadm_prop_t>(generic_dsi_props, nullptr, true, dstest::props).out, Lines{"null"});
    EXPECT_EQ(list_outcome<orvadm_rsrc_t>(generic_affiliates, nullptr, true, dstest::rsrcs).out, Lines{"untouched"});
}

TEST(GenericHandlers, IsChildAnswersAsTheGlueExport) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    // Takes either call and marks an unwritten label by the address of a static char. A label set
    // to null goes through dstest::str and so still reads differently from "untouched"; freeing it
    // is harmless, since free accepts null.
    auto outcome = [](auto call, bool with_out) {
        static char untouched;
        char *label = &untouched;
        return captured([&] { return call(with_out ? &label : nullptr); },
                        [&]() -> Lines {
                            if (label == &untouched) return {"untouched"};
                            Lines l = {dstest::str(label)};
                            std::free(label);
                            return l;
                        });
    };
    // With 16 names, 2 child types, 5 children and both out-parameter forms this makes 320
    // comparisons. The node type is there as one that does not fit the instance names.
    const char *children[] = {"lh1.ORACLE.ora1", "lh2.ORACLE.ora2", "lh1.ORACLE.none", "", nullptr};
    for (const char *name : kNames)
        for (int type : {ORVADM_TYPE_DS_INSTANCE, ORVADM_TYPE_CNODE})
            for (const char *child : children)
                for (bool with_out : {true, false}) {
                    auto generic = [&](char **l) { return orvadm_is_child(ORVADM_TYPE_DS, name, type, child, l); };
                    auto glue = [&](char **l) { return glue_is_ds_child(name, type, child, l); };
                    EXPECT_EQ(outcome(generic, with_out), outcome(glue, with_out))
                        << dstest::str(name) << " / " << type << " / " << dstest::str(child);
                }
    // The pinned positive answer: lh1.ORACLE.ora1 is a child of ORACLE, and its label is the last
    // part of the name, ora1.
    auto yes = [](char **l) {
        return orvadm_is_child(ORVADM_TYPE_DS, "ORACLE", ORVADM_TYPE_DS_INSTANCE, "lh1.ORACLE.ora1", l);
    };
    EXPECT_EQ(outcome(yes, true), (Outcome{1, {"ora1"}, ""}));
}

}  // namespace
