// The data-service layer's queries for C++ callers (core/queries.hpp): the
// answers the providers of other modules receive as values, where a failed
// query (nothing) differs from one with nothing to report (a null list) and
// from an empty list.
#include <optional>
#include <string>

#include "core/queries.hpp"
#include "ds_fixture.hpp"

namespace {

using dstest::Lines;
using orv::ds::ListAnswer;

constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";

const char *kRows =
    "LOGHOST_DS:lh1:nfs\n"
    "LOGHOST_DS:lh2:oracle\n"
    "DS_STATE:oracle:1\n"
    "DS_STATE:nfs:0\n"
    "DS_STATE:sybase:on\n"
    "DS_INFO:NSHTTP:1::3.0:/opt/http\n"
    "DS_INFO:nfs_ds:0::1.0:/opt/nfs\n"
    "HAORACLE:x:ora1:lh1:60\n"
    "HAORACLE:x:ora2:lh2:60\n"
    "NSHTTP:web1:lh1:/opt/http:3:80\n";

// "failed", or the records of a list ("null" for a null list).
template <typename T, typename Show>
Lines shown(const ListAnswer<T> &answer, Show show) {
    if (!answer) return {"failed"};
    if (!*answer) return {"null"};
    return show(answer->get());
}

struct ListCase {
    const char *what;
    ListAnswer<orvadm_rsrc_t> (*query)();
    Lines expected;
};

TEST(DsQueries, ListsTellFailureFromNothingToReport) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    const ListCase cases[] = {
        {"all instances",
         [] { return orv::ds::instances("oracle", std::nullopt); },
         {"3|lh1.ORACLE.ora1|ora1", "3|lh2.ORACLE.ora2|ora2"}},
        {"on one host", [] { return orv::ds::instances("ha-oracle", "lh2"); }, {"3|lh2.ORACLE.ora2|ora2"}},
        {"none on the host", [] { return orv::ds::instances("ORACLE", "lh9"); }, {"null"}},
        {"NFS by its hosts", [] { return orv::ds::instances("nfs", std::nullopt); }, {"3|lh1.NFS.lh1|lh1"}},
        {"parallel database kind", [] { return orv::ds::instances("OPS", std::nullopt); }, {"failed"}},
        {"no type in the name", [] { return orv::ds::instances("payroll", std::nullopt); }, {"failed"}},
        {"hosts", [] { return orv::ds::service_hosts("my_oracle"); }, {"6|lh2|lh2"}},
        {"no hosts", [] { return orv::ds::service_hosts("DNS"); }, {"null"}},
        {"hosts of no type", [] { return orv::ds::service_hosts("payroll"); }, {"failed"}},
    };
    for (const ListCase &c : cases) EXPECT_EQ(shown(c.query(), dstest::rsrcs), c.expected) << c.what;
}

TEST(DsQueries, InstancePropertiesEndWithTheRegisteredName) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    Lines web = shown(orv::ds::instance_properties("lh1.HTTP.web1"), dstest::props);
    ASSERT_EQ(web.size(), 6u);
    EXPECT_EQ(web.front(), "0|Name|Name|web1");
    EXPECT_EQ(web.back(), "7|<null>|<null>|NSHTTP");
    // An NFS instance has no properties of its own: only the name.
    EXPECT_EQ(shown(orv::ds::instance_properties("lh1.NFS.lh1"), dstest::props), Lines{"7|<null>|<null>|nfs_ds"});
    EXPECT_EQ(shown(orv::ds::instance_properties("lh1.NFS"), dstest::props), Lines{"failed"});
    // A data service lacking any of its six rows reports nothing.
    EXPECT_EQ(shown(orv::ds::service_properties("NSHTTP"), dstest::props), Lines{"failed"});
}

TEST(DsQueries, StatesAndLabelsAsValues) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    auto state = [](std::optional<orv::ds::State> s) {
        return s ? std::to_string(s->code) + "|" + s->text : std::string("failed");
    };
    EXPECT_EQ(state(orv::ds::service_state("ha_oracle")), "1|Up");
    EXPECT_EQ(state(orv::ds::service_state("NFS")), "2|Down");
    EXPECT_EQ(state(orv::ds::service_state("sybase")), "failed");  // neither 1 nor 0
    EXPECT_EQ(state(orv::ds::service_state("DNS")), "failed");     // no row
    // An instance of a data service that is off is down, whatever its own
    // state; one whose data service has no known state is unknown.
    EXPECT_EQ(state(orv::ds::instance_state("lh1.NFS.lh1")), "2|Down");
    EXPECT_EQ(state(orv::ds::instance_state("lh1.HTTP.web1")), "6|Unknown");
    EXPECT_EQ(state(orv::ds::instance_state("lh1.payroll.p1")), "failed");
    EXPECT_EQ(state(orv::ds::instance_state("lh1..web1")), "failed");

    EXPECT_EQ(orv::ds::child_label("oracle", ORVADM_TYPE_DS_INSTANCE, "lh2.ORACLE.ora2"), "ora2");
    EXPECT_EQ(orv::ds::child_label("oracle", ORVADM_TYPE_DS_INSTANCE, "lh2.ORACLE.ora9"), std::nullopt);
    EXPECT_EQ(orv::ds::child_label("oracle", ORVADM_TYPE_LHOST, "lh2.ORACLE.ora2"), std::nullopt);
}

}  // namespace
