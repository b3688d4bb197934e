// The hadsconf files of the file-based data services: the value rule, the
// key rule, the instance list and the settings of one instance.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/confparse.hpp"
#include "ds_fixture.hpp"
#include "orvadm/ds.h"

namespace {

using dstest::Lines;

// These paths are the exact strings get_dsi_conf must report, and the tests also use them to place
// files below a temporary root. Each starts with a slash, so it can be appended directly to the
// root's directory.
constexpr const char *kSapFile = "/etc/opt/QTRXdssap/hadsconf";
constexpr const char *kLdapFile = "/etc/opt/QTRXdsnsl/hadsconf";
constexpr const char *kLotusFile = "/etc/opt/QTRXdslts/hadsconf";
constexpr const char *kTivoliFile = "/etc/opt/QTRXdstiv/hadsconf";

// A null value and an empty one are different outcomes: null expects get_value to return 0, while
// "" expects a return of 1 and an allocated empty string.
struct ValueCase {
    const char *line;
    const char *key;
    const char *value;  // null: no value
};

TEST(DsConfValue, FollowsTheKeyEqualsValueRule) {
    // What ends the line decides between no value and an empty one. "KEY =\n" and "KEY = ;" reach
    // a newline or semicolon before any value and give none, while "KEY =" and "KEY = \t " run out
    // at the end of the string and give "". A value also stops at a blank or tab, so "alpha\tbeta"
    // yields "alpha", and only the first equals sign separates: "a=b" is kept whole.
    const ValueCase cases[] = {
        {"KEY = alpha ; note", "KEY", "alpha"},
        {"KEY=alpha", "KEY", "alpha"},
        {"KEY = a=b", "KEY", "a=b"},
        {"KEY =\n", "KEY", nullptr},
        {"KEY = ;", "KEY", nullptr},
        {"KEY alpha", "KEY", nullptr},
        {"KEY =", "KEY", ""},
        {"KEY = \t ", "KEY", ""},
        {"\tKEY\t=\talpha\tbeta\n", "KEY", "alpha"},
        {"KEY = alpha\n", "KEY", "alpha"},
        {"KEY = alpha;beta", "KEY", "alpha"},
        {"KEY == alpha", "KEY", nullptr},
        {"KEY = = alpha", "KEY", nullptr},
        {"KEY", "KEY", nullptr},
        {"KEY;= alpha", "KEY", nullptr},
        {"no key here", "KEY", nullptr},
        {"", "KEY", nullptr},
        // The first occurrence of the key counts, even inside a longer word.
        {"DB_LOGICAL_HOSTNAME = dbhost", "NAME", "dbhost"},
        {"MYKEY = x KEY = y", "KEY", "x"},
        {"KEYWORD = x", "KEY", nullptr},
    };
    for (const ValueCase &c : cases) {
        // The address 1 is a marker that is compared but not dereferenced. Starting from null
        // would hide a get_value that fails yet still writes null to its output.
        char *v = reinterpret_cast<char *>(1);
        int got = get_value(c.line, c.key, &v);
        if (c.value == nullptr) {
            EXPECT_EQ(got, 0) << c.line;
            EXPECT_EQ(v, reinterpret_cast<char *>(1)) << c.line;  // nothing allocated
        } else {
            // This has to be an ASSERT: after a failed call v may still hold the marker, and
            // comparing or freeing address 1 would crash the test program.
            ASSERT_EQ(got, 1) << c.line;
            EXPECT_STREQ(v, c.value) << c.line;
            // The value belongs to the caller and is released with free, so get_value has to
            // allocate it with malloc or a relative of it.
            std::free(v);
        }
    }
    char *v = nullptr;
    // Each of the three pointers is null in turn while the other two are valid, so every failure
    // can be put down to one argument.
    EXPECT_EQ(get_value(nullptr, "KEY", &v), 0);
    EXPECT_EQ(get_value("KEY = a", nullptr, &v), 0);
    EXPECT_EQ(get_value("KEY = a", "KEY", nullptr), 0);
}

// key|description per entry of a kind's table, as get_dsi_conf gives it.
Lines table_of(const char *type, std::string *path = nullptr) {
    char buf[ORVADM_DSI_CONF_PATH_MAX];
    const orvadm_prop_t *table = nullptr;
    // With -1 as the start value, a successful call that forgets to set the count makes the loop
    // below run zero times, and the comparison in the caller then fails.
    int count = -1;
    // The marker keeps an unknown kind apart from a known kind with an empty table. On this path
    // the caller's path string keeps its earlier content.
    if (!get_dsi_conf(type, buf, &table, &count)) return {"<none>"};
    if (path) *path = buf;
    Lines out;
    for (int i = 0; i < count; ++i) {
        // The table entries are templates: they carry name and description, while id stays 0 and
        // the value is an empty string, not null.
        EXPECT_EQ(table[i].id, 0);
        EXPECT_STREQ(table[i].value, "");
        out.push_back(std::string(table[i].name) + "|" + table[i].description);
    }
    return out;
}

TEST(DsConfTables, EveryKindHasItsFileAndTable) {
    std::string path;
    // Lines are compared in order, so moving a table entry fails the test just as renaming one
    // does.
    EXPECT_EQ(
        table_of("SAP", &path),
        (Lines{"NAME|Name of the instance", "LOGICAL_HOST|Logical host", "PROG|Fault monitor program path",
               "INTERVAL|Fault probe interval", "YOUR_SAP_SID|SAP System ID", "CI_INSTANCE_ID|Central instance (CI) ID",
               "SAP_ADMIN_LOGIN_NAME|SAP administrator", "DB_ADMIN_LOGIN_NAME|Database administrator",
               "DB_LOGICAL_HOSTNAME|Database logical host", "LOG_DB_WARNING|Log database warnings",
               "CI_STARTSAP_RETRY_CNT|CI start retry times", "CI_STARTSAP_RETRY_INTERVAL|CI start retry interval",
               "TIME_ALLOWED_TO_STOP_ALL_INSTANCES_BEFORE_CI_START|Stop all instances timeout before CI start",
               "ALLOW_CI_START_IF_FOREGROUNDED_STOP_ALL_INSTANCES_RETURNS_ERROR|Start CI if stopping all "
               "instances fails",
               "NUM_CI_RESTARTS_ON_LOCAL_NODE|Number of restarts of CI on local node",
               "NUM_PROBE_SUCCESSES_TO_RESET_RESTART_CNT|Number of probe successes to reset the restart count",
               "ALLOW_CI_FAILOVER|Allow failover of CI"}));
    EXPECT_EQ(path, kSapFile);
    EXPECT_EQ(table_of("LDAP", &path),
              (Lines{"NAME|Name of the instance", "LOGICAL_HOST|Logical host", "INTERVAL|Fault probe interval",
                     "TIMEOUT|Fault probe timeout", "TAKEOVER|Takeover flag", "RETRY_TIMES|Retry times",
                     "RETRY_INTERVAL|Retry interval", "BASE_DIR|Base directory of product installation",
                     "PORT|Port number", "PROG|Fault monitor program path"}));
    EXPECT_EQ(path, kLdapFile);
    EXPECT_EQ(table_of("LOTUS", &path),
              (Lines{"NAME|Name of the instance", "LOGICAL_HOST|Logical host", "START|Start method path",
                     "INTERVAL|Fault probe interval", "TIMEOUT|Fault probe timeout", "TAKEOVER|Takeover flag",
                     "PORT|Port number", "BASE_DIR|Base directory of product installation",
                     "CONF_DIR|Configuration directory", "RETRY_TIMES|Retry times", "PROG|Fault monitor program path",
                     "REMOTE|Run Fault monitor remotely", "LOCAL|Run Fault monitor locally"}));
    EXPECT_EQ(path, kLotusFile);
    EXPECT_EQ(table_of("TIVOLI", &path),
              (Lines{"NAME|Name of the instance", "LOGICAL_HOST|Logical host", "START|Start method path",
                     "INTERVAL|Fault probe interval", "TIMEOUT|Fault probe timeout", "TAKEOVER|Takeover flag",
                     "PORT|Port number", "RETRY_TIMES|Retry times", "PROG|Fault monitor program path",
                     "REMOTE|Run Fault monitor remotely", "LOCAL|Run Fault monitor locally"}));
    EXPECT_EQ(path, kTivoliFile);
    // Kinds match exactly and with regard to case: neither "sap" nor the longer "SAPX" finds the
    // SAP table.
    for (const char *other : {"ORACLE", "NFS", "sap", "", "SAPX"}) EXPECT_EQ(table_of(other), Lines{"<none>"}) << other;
    const orvadm_prop_t *table;
    int count;
    // A null path buffer fails even for the valid kind "SAP". Only the return value is looked at,
    // as table and count have no start value here.
    EXPECT_EQ(get_dsi_conf(nullptr, nullptr, &table, &count), 0);
    EXPECT_EQ(get_dsi_conf("SAP", nullptr, &table, &count), 0);
}

// DB_LOGICAL_HOSTNAME contains NAME, but it stands after LOGICAL_HOST, when the listing has
// already closed the block. That is why the first instance is listed as sap1 and not as dbhost;
// moving the line up would change the expected results.
const char *kSapTwo =
    "# SAP instances\n"
    "INSTANCE\n"
    "\tNAME = sap1\n"
    "\tLOGICAL_HOST = lh1\n"
    "\tPROG = /opt/sap/bin/probe\n"
    "\tINTERVAL = 60\n"
    "\tCI_STARTSAP_RETRY_INTERVAL = 30\n"
    "\tDB_LOGICAL_HOSTNAME = dbhost\n"
    "INSTANCE\n"
    "\tNAME = sap2\n"
    "\tLOGICAL_HOST = lh2\n"
    "\tINTERVAL = 90\n";

// This is an array and not a pointer so that sizeof counts the bytes behind the embedded zero. The
// zero ends the name, which is therefore listed as "s" without the x.
const char kBinary[] = "INSTANCE\n NAME = s\0x\n LOGICAL_HOST = lh1\n\xff\xfe\n";

// The expected lines hold the full name, built as logical host, kind and instance joined by dots,
// and then the bare instance name. A null lh means no filter.
struct ListCase {
    const char *label;
    std::string file;
    const char *lh;
    bool ok;
    Lines expected;
};

TEST(DsConfInstances, ListsTheBlocksOfTheFile) {
    // With 120 blocks the file exceeds the 99 instances that conf_get_all_inst lists.
    const std::string many = [] {
        std::string s;
        for (int i = 0; i < 120; ++i) s += "INSTANCE\n NAME = s" + std::to_string(i) + "\n LOGICAL_HOST = lh\n";
        return s;
    }();
    // If the reader took the rest of an overlong line for a new line, " NAME = ghost" would name
    // the open block, and the LOGICAL_HOST line after it would produce lh1.SAP.ghost.
    const std::string long_line = "#" + std::string(300, 'c') + " NAME = ghost\n";
    // An instance is recorded when a LOGICAL_HOST line meets a name already read in the same
    // block. In "host before name" the first block has no name at that moment and is lost, while
    // the second is listed. A new INSTANCE line drops a pending name, so sap1 is not joined to
    // lh2. The last case builds a full name of 200 + 5 + 100 = 305 characters, which is skipped
    // without ending the list. A file that yields no instance still counts as success.
    const ListCase cases[] = {
        {"two blocks", kSapTwo, nullptr, true, {"3|lh1.SAP.sap1|sap1", "3|lh2.SAP.sap2|sap2"}},
        {"filtered", kSapTwo, "lh2", true, {"3|lh2.SAP.sap2|sap2"}},
        {"filter is exact", kSapTwo, "LH2", true, {}},
        {"filter is whole", kSapTwo, "lh", true, {}},
        {"host before name",
         "INSTANCE\n LOGICAL_HOST = lh1\n NAME = sap1\nINSTANCE\n NAME = sap2\n LOGICAL_HOST = lh2\n",
         nullptr,
         true,
         {"3|lh2.SAP.sap2|sap2"}},
        {"commented block", "#INSTANCE\n#\tNAME = sap1\n#\tLOGICAL_HOST = lh1\n", nullptr, true, {}},
        {"no blanks", "INSTANCE\nNAME=sap1\nLOGICAL_HOST=lh1\n", nullptr, true, {"3|lh1.SAP.sap1|sap1"}},
        {"outside a block", "NAME = sap1\nLOGICAL_HOST = lh1\n", nullptr, true, {}},
        // A line whose key merely contains NAME is a name line.
        {"name-like key",
         "INSTANCE\n NAME = sap1\n DB_LOGICAL_HOSTNAME = db\n LOGICAL_HOST = lh1\n",
         nullptr,
         true,
         {"3|lh1.SAP.db|db"}},
        // A name line without a value closes the block.
        {"name without value", "INSTANCE\n NAME =\n LOGICAL_HOST = lh1\n", nullptr, true, {}},
        {"host without value", "INSTANCE\n NAME = s\n LOGICAL_HOST = ;\n", nullptr, true, {}},
        // After LOGICAL_HOST the block is closed: a further host line of it is
        // ignored.
        {"closed after host",
         "INSTANCE\n NAME = s\n LOGICAL_HOST = a\n LOGICAL_HOST = b\n",
         nullptr,
         true,
         {"3|a.SAP.s|s"}},
        // A block without a NAME line is not recorded under the name of the
        // block before it.
        {"block without name",
         "INSTANCE\n NAME = sap1\n LOGICAL_HOST = lh1\nINSTANCE\n LOGICAL_HOST = lh2\n",
         nullptr,
         true,
         {"3|lh1.SAP.sap1|sap1"}},
        {"name line then new block", "INSTANCE\n NAME = sap1\nINSTANCE\n LOGICAL_HOST = lh2\n", nullptr, true, {}},
        {"limit of 99", many, nullptr, true, {}},
        // A line longer than the line buffer is passed over whole: the tail of
        // a long comment is not read as a setting.
        {"long comment", "INSTANCE\n" + long_line + " LOGICAL_HOST = lh1\n", nullptr, true, {}},
        {"long name line", "INSTANCE\n NAME = " + std::string(260, 'n') + "\n LOGICAL_HOST = lh1\n", nullptr, true, {}},
        {"binary bytes", std::string(kBinary, sizeof kBinary - 1), nullptr, true, {"3|lh1.SAP.s|s"}},
        {"empty file", "", nullptr, true, {}},
        {"no final newline", "INSTANCE\n NAME = s\n LOGICAL_HOST = lh1", nullptr, true, {"3|lh1.SAP.s|s"}},
        {"overlong full name",
         "INSTANCE\n NAME = " + std::string(100, 'n') + "\n LOGICAL_HOST = " + std::string(200, 'h') +
             "\nINSTANCE\n NAME = s\n LOGICAL_HOST = lh1\n",
         nullptr,
         true,
         {"3|lh1.SAP.s|s"}},
    };
    for (const ListCase &c : cases) {
        // A new root and a new list for every case keep one case's file and results out of the
        // next.
        dstest::TempRoot root;
        root.write(kSapFile, c.file);
        dstest::RsrcList out;
        EXPECT_EQ(conf_get_all_inst("SAP", c.lh, &out.list), c.ok ? 1 : 0) << c.label;
        Lines got = dstest::rsrcs(out.list);
        // The label selects this branch, so it has to stay equal to the one in the table; the
        // table's empty expectation for that case is not used.
        if (std::string(c.label) == "limit of 99") {
            // The size must be asserted first, because front and back are undefined on an empty
            // vector.
            ASSERT_EQ(got.size(), 99u);
            EXPECT_EQ(got.front(), "3|lh.SAP.s0|s0");
            EXPECT_EQ(got.back(), "3|lh.SAP.s98|s98");
        } else {
            EXPECT_EQ(got, c.expected) << c.label;
        }
    }
}

TEST(DsConfInstances, FailsWithoutFileOrKind) {
    dstest::TempRoot root;
    dstest::RsrcList out;
    // The root is still empty here, so a missing file fails, unlike the empty file in the test
    // above, which succeeds with no instances.
    EXPECT_EQ(conf_get_all_inst("SAP", nullptr, &out.list), 0);
    root.write(kLdapFile, "INSTANCE\n NAME = d1\n LOGICAL_HOST = lh1\n");
    EXPECT_EQ(conf_get_all_inst("LDAP", nullptr, &out.list), 1);
    EXPECT_EQ(dstest::rsrcs(out.list), Lines{"3|lh1.LDAP.d1|d1"});
    // The same list variable serves the calls below, so the filled list is released before it is
    // passed on again.
    orvadm_free_rsrcs(&out.list);
    EXPECT_EQ(conf_get_all_inst("ORACLE", nullptr, &out.list), 0);
    EXPECT_EQ(conf_get_all_inst(nullptr, nullptr, &out.list), 0);
    EXPECT_EQ(conf_get_all_inst("LDAP", nullptr, nullptr), 0);
}

TEST(DsConfInstances, AFileThatCannotBeReadFailsRatherThanListingNothing) {
    // A directory in the file's place opens, but every read of it fails:
    // that is no file without instances.
    dstest::TempRoot root;
    // The directory is created at the full path, so that hadsconf itself is a directory and not
    // just its parent.
    std::filesystem::create_directories(root.dir() + kTivoliFile);
    dstest::RsrcList out;
    EXPECT_EQ(conf_get_all_inst("TIVOLI", nullptr, &out.list), 0);
    EXPECT_EQ(out.list, nullptr);
    dstest::PropList props;
    // Reading the properties has to report the same read error, and not an empty list as it does
    // for an unknown instance.
    EXPECT_EQ(init_conf_dsi_prop("TIVOLI", "tiv1", &props.list), 0);
    EXPECT_EQ(props.list, nullptr);
}

struct PropsCase {
    const char *label;
    const char *type;
    std::string file;
    const char *inst;
    Lines expected;  // name=value per property
};

// The list is an array of pointers ended by a null pointer. A null list gives the same empty
// result as an array without entries, so callers that care have to check the pointer themselves.
Lines name_values(orvadm_prop_t **list) {
    Lines out;
    for (orvadm_prop_t **p = list; p && *p; ++p) {
        EXPECT_EQ((*p)->id, 0);
        out.push_back(dstest::str((*p)->name) + "=" + dstest::str((*p)->value));
    }
    return out;
}

TEST(DsConfProperties, ReportsTheSettingsOfOneBlock) {
    // Properties come in the order of the file, not of the table: sap1 reports
    // CI_STARTSAP_RETRY_INTERVAL before DB_LOGICAL_HOSTNAME, although the table has them the other
    // way round. Keys match as whole words here, so RETRY_INTERVAL is not taken for INTERVAL. "
    // PORT=80" is left out because no blank follows the key, although the instance listing accepts
    // "NAME=sap1". A line without a value is dropped, and reading goes on with the next.
    const PropsCase cases[] = {
        {"sap1",
         "SAP",
         kSapTwo,
         "sap1",
         {"NAME=sap1", "LOGICAL_HOST=lh1", "PROG=/opt/sap/bin/probe", "INTERVAL=60", "CI_STARTSAP_RETRY_INTERVAL=30",
          "DB_LOGICAL_HOSTNAME=dbhost"}},
        {"sap2", "SAP", kSapTwo, "sap2", {"NAME=sap2", "LOGICAL_HOST=lh2", "INTERVAL=90"}},
        {"unknown instance", "SAP", kSapTwo, "sap9", {}},
        {"case matters", "SAP", kSapTwo, "SAP1", {}},
        // A key needs a blank or tab after it; one in the first column counts.
        {"key rule",
         "LDAP",
         "INSTANCE\n NAME = d1\n PORT=80\nTIMEOUT = 5\n\tRETRY_INTERVAL = 7\n",
         "d1",
         {"NAME=d1", "TIMEOUT=5", "RETRY_INTERVAL=7"}},
        // A setting written twice is reported twice.
        {"twice", "TIVOLI", "INSTANCE\n NAME = t1\n PORT = 1\n PORT = 2\n", "t1", {"NAME=t1", "PORT=1", "PORT=2"}},
        {"no more than the table",
         "TIVOLI",
         "INSTANCE\n NAME = t1\n" +
             [] {
                 // The TIVOLI table has 11 entries, and that is also the most properties reported.
                 // NAME takes one place, so of these 20 lines only PORT=0 to PORT=9 fit.
                 std::string s;
                 for (int i = 0; i < 20; ++i) s += " PORT = " + std::to_string(i) + "\n";
                 return s;
             }(),
         "t1",
         {"NAME=t1", "PORT=0", "PORT=1", "PORT=2", "PORT=3", "PORT=4", "PORT=5", "PORT=6", "PORT=7", "PORT=8",
          "PORT=9"}},
        {"comments skipped",
         "LOTUS",
         "INSTANCE\n NAME = n1\n# PORT = 1\n REMOTE = yes\n",
         "n1",
         {"NAME=n1", "REMOTE=yes"}},
        {"setting without value",
         "LOTUS",
         "INSTANCE\n NAME = n1\n PORT = ;\n LOCAL = no\n",
         "n1",
         {"NAME=n1", "LOCAL=no"}},
        {"unknown keys", "LOTUS", "INSTANCE\n NAME = n1\n COLOUR = red\n", "n1", {"NAME=n1"}},
    };
    for (const PropsCase &c : cases) {
        dstest::TempRoot root;
        char path[ORVADM_DSI_CONF_PATH_MAX];
        const orvadm_prop_t *table;
        int count;
        // The file is written where get_dsi_conf says, so the call must succeed before path, which
        // has no start value, is used.
        ASSERT_EQ(get_dsi_conf(c.type, path, &table, &count), 1);
        root.write(path, c.file);
        dstest::PropList out;
        ASSERT_EQ(init_conf_dsi_prop(c.type, c.inst, &out.list), 1) << c.label;
        // An unknown instance is a success with an array holding just the end marker, so a null
        // pointer here would be an error.
        ASSERT_NE(out.list, nullptr) << c.label;  // an empty list, not none
        EXPECT_EQ(name_values(out.list), c.expected) << c.label;
        // The cases with properties all start with NAME, whose description has to come from the
        // kind's table, since the file has none. The unknown instances have no first entry to look
        // at.
        if (out.list && out.list[0]) {
            EXPECT_STREQ(out.list[0]->description, "Name of the instance");
        }
    }
}

TEST(DsConfProperties, FailsWithoutFileKindOrArguments) {
    dstest::TempRoot root;
    dstest::PropList out;
    EXPECT_EQ(init_conf_dsi_prop("SAP", "sap1", &out.list), 0);
    // From here on the SAP file exists, so the failures that follow come from the arguments and
    // not from a missing file.
    root.write(kSapFile, kSapTwo);
    EXPECT_EQ(init_conf_dsi_prop("SAP", "sap1", nullptr), 0);
    EXPECT_EQ(init_conf_dsi_prop("SAP", nullptr, &out.list), 0);
    EXPECT_EQ(init_conf_dsi_prop("ORACLE", "sap1", &out.list), 0);
    EXPECT_EQ(out.list, nullptr);
}

}  // namespace
