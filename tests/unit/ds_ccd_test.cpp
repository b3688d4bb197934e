// The configuration database rows of the data services: the field splitter,
// the descriptor tables, the row finder, the property builder and the row
// keys of the instance kinds.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/prop_tables.hpp"
#include "core/rows.hpp"
#include "ds_fixture.hpp"
#include "orvadm/ds.h"
#include "platform/root.hpp"

namespace {

using dstest::Lines;

// The path as it stands on an installed system. CcdFile writes the file below a temporary root and
// opens it through orv::rooted, so the real path is not touched.
constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";

struct FieldCase {
    const char *row;
    // Counted from 0, unlike the field numbers of get_ccd_field, which start at 1.
    int index;
    // 1 does not promise a field: together with a null field it means the place was accepted but
    // holds nothing, so callers have to check both.
    int result;
    const char *field;  // expected field when result is 1; null for a null field
};

// A row that is empty or ends in the separator answers 1 with a null field for its last place and
// for any index beyond it: "x:y:" does so at 2 and at 9. A row ending in text answers 0 past its
// end, as "x:y:z" does at 3. An empty field followed by a separator is "", not null, so ":" gives
// "" at 0 and null at 1.
TEST(DsRowField, FollowsEveryCaseOfTheSplitter) {
    const FieldCase cases[] = {
        {"x:y:z", 0, 1, "x"},     {"x:y:z", 1, 1, "y"},     {"x:y:z", 2, 1, "z"},
        {"x:y:z", 3, 0, nullptr}, {"x:y:z", 9, 0, nullptr}, {":y", 0, 1, ""},
        {":y", 1, 1, "y"},        {":y", 2, 0, nullptr},    {"x::z", 1, 1, ""},
        {"x::z", 2, 1, "z"},      {"x:y:", 2, 1, nullptr},  {"x:y:", 9, 1, nullptr},
        {"x:y:", 1, 1, "y"},      {"p::r", 1, 1, ""},       {"p::r", 2, 1, "r"},
        {"p::r", 3, 0, nullptr},  {"p:q:", 5, 1, nullptr},  {"", 0, 1, nullptr},
        {"", 3, 1, nullptr},      {":", 0, 1, ""},          {":", 1, 1, nullptr},
        {"::", 1, 1, ""},         {"::", 2, 1, nullptr},    {"abc", 0, 1, "abc"},
        {"abc", 1, 0, nullptr},   {"a:b", -1, 0, nullptr},  {"\xff\x01:\x7f", 1, 1, "\x7f"},
    };
    for (const FieldCase &c : cases) {
        // A marker that is neither null nor a real string. It is compared but not dereferenced,
        // and shows whether the call wrote to the output at all.
        char *f = reinterpret_cast<char *>(1);
        int got = get_row_field(c.row, c.index, ":", &f);
        std::string label = std::string(c.row) + " #" + std::to_string(c.index);
        EXPECT_EQ(got, c.result) << label;
        if (got == 1) {
            if (c.field == nullptr) {
                EXPECT_EQ(f, nullptr) << label;
            } else {
                ASSERT_NE(f, nullptr) << label;
                EXPECT_STREQ(f, c.field) << label;
                std::free(f);
            }
        } else if (c.index >= 0) {
            // Running past the last field leaves the caller's pointer as it was, while a negative
            // index sets it to null. A caller that looks at the pointer after a 0 therefore has to
            // initialise it first.
            EXPECT_EQ(f, reinterpret_cast<char *>(1)) << label;  // left untouched
        } else {
            EXPECT_EQ(f, nullptr) << label;
        }
    }
}

TEST(DsRowField, UsesTheFirstCharacterOfTheSeparator) {
    char *f = nullptr;
    // Just the ',' of ",:" separates, so field 1 runs to the end of the row and keeps its colon.
    ASSERT_EQ(get_row_field("a,b:c", 1, ",:", &f), 1);
    EXPECT_STREQ(f, "b:c");
    std::free(f);
    ASSERT_EQ(get_row_field("a:b", 0, "", &f), 1);  // no separator character: one field
    EXPECT_STREQ(f, "a:b");
    std::free(f);
    // A null row or separator gives 0 and clears the output, unlike an index past the end, which
    // leaves it alone; the marker is set again before each call to show this.
    f = reinterpret_cast<char *>(1);
    EXPECT_EQ(get_row_field(nullptr, 0, ":", &f), 0);
    EXPECT_EQ(f, nullptr);
    f = reinterpret_cast<char *>(1);
    EXPECT_EQ(get_row_field("a", 0, nullptr, &f), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(get_row_field("a", 0, ":", nullptr), 0);
}

// "field:id" or "field:name" per entry; names and descriptions must agree.
Lines describe(const ccdprop_t *table) {
    Lines out;
    int n = get_ccdprop_arr_size(table);
    for (int i = 0; i < n; ++i) {
        const orvadm_prop_t &p = table[i].prop;
        EXPECT_STREQ(p.value, "");
        // An entry with id 0 carries its own text as name and description; any other id stands
        // alone, with both texts null. The result lists the text or the id accordingly.
        if (p.id == 0) {
            EXPECT_STREQ(p.name, p.description);
            out.push_back(std::to_string(table[i].field) + ":" + p.name);
        } else {
            EXPECT_EQ(p.name, nullptr);
            EXPECT_EQ(p.description, nullptr);
            out.push_back(std::to_string(table[i].field) + ":" + std::to_string(p.id));
        }
    }
    // The size is the index of the end entry. These tables close with exactly -1, although
    // get_ccdprop_arr_size accepts any negative number as the end.
    EXPECT_EQ(table[n].field, -1);
    return out;
}

// Each number before the colon is the place in the row, counted from 0, that the entry shows. A
// place may be left out: ds_info has no entry for 2, and the database tables start at 1 and so do
// not show place 0. Texts are compared exactly, so a changed label or number in a table has to be
// changed here too.
TEST(DsTables, HoldTheEntriesTheConsoleShows) {
    struct Case {
        const char *label;
        const ccdprop_t *table;
        Lines entries;
    };
    // The three database kinds share places 1 to 6 and differ from 7 on.
    const Lines ora_head = {
        "1:Name", "2:10", "3:Probe cycle", "4:Fault probe timeout", "5:Connectivity probe cycle", "6:Restart delay"};
    // Takes the head by value, so the shared entries stay as they are for the next table.
    auto with = [](Lines head, Lines tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"ds_info", get_dsinfo_prop_arr(), {"0:7", "1:Has monitor", "3:9", "4:Base directory path"}},
        {"ds_methods", get_dsmethods_prop_arr(), {"1:15", "2:26", "3:16", "4:27", "5:19", "6:30"}},
        {"ds_net_methods", get_net_dsmethods_prop_arr(), {"1:17", "2:28", "3:18", "4:29", "5:20", "6:31"}},
        {"ds_fm",
         get_dsfm_prop_arr(),
         {"1:23", "2:34", "3:21", "4:32", "5:22", "6:33", "7:Fault monitor check path",
          "8:Fault monitor check timeout"}},
        {"ds_depend", get_dsdepend_prop_arr(), {"1:Dependeny list"}},
        {"ds_pkginfo", get_dspkginfo_prop_arr(), {"1:8"}},
        {"ora", get_ora_prop_arr(),
         with(ora_head, {"7:User name/password", "8:Parameter file name", "9:Listener name"})},
        {"syb", get_syb_prop_arr(),
         with(ora_head,
              {"7:User name/password", "8:Run file name", "9:Backup server name", "10:Run file for backup server"})},
        {"infx", get_infx_prop_arr(), with(ora_head, {"7:Monitored data base", "8:Server name"})},
        {"news",
         get_news_prop_arr(),
         {"0:Name", "1:10", "2:Base directory of product installation", "3:Retry times", "4:Port number"}},
        {"http",
         get_http_prop_arr(),
         {"0:Name", "1:10", "2:Base directory of product installation", "3:Retry times", "4:Port number"}},
        {"mail", get_mail_prop_arr(), {"0:Name", "1:10", "2:Retry times", "3:Retry interval", "4:Configuration file"}},
        {"dns",
         get_dns_prop_arr(),
         {"0:Name", "1:10", "2:Start program path", "3:Retry times", "4:Configuration directory"}},
        {"probe",
         get_probe_prop_arr(),
         {"1:Fault probe program", "2:Probe cycle", "3:Fault probe timeout", "4:Takeover flag"}},
        {"mail_conf",
         get_mailconf_prop_arr(),
         {"1:Domain name", "2:Post Office", "3:Mail program directory", "4:Mailbox directory", "5:User name",
          "6:MTA universal id", "7:MTA global id", "8:New user forms", "9:???", "10:???"}},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.table, nullptr) << c.label;
        EXPECT_EQ(get_ccdprop_arr_size(c.table), static_cast<int>(c.entries.size())) << c.label;
        EXPECT_EQ(describe(c.table), c.entries) << c.label;
    }
}

// The end entry has to lie within the first 200 entries: 199 entries plus the end are accepted,
// and an end at index 200 gives -1, the same answer as for a null table.
TEST(DsTables, SizeStopsAtTheEndEntryAndRefusesOverlongTables) {
    EXPECT_EQ(get_ccdprop_arr_size(nullptr), -1);
    // 260 entries leave room for an end well past the limit, so the overlong cases still have a
    // proper end inside the vector.
    std::vector<ccdprop_t> t(260, ccdprop_t{1, {0, nullptr, nullptr, nullptr}});
    struct Case {
        int end_at;
        int size;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{199, 199}, Case{200, -1}, Case{250, -1}}) {
        // The vector is reused, so the end entry of the previous case has to be wiped before the
        // next one is set; otherwise the earlier end at 0 would decide every later size.
        for (auto &e : t) e.field = 1;
        t[c.end_at].field = -1;
        EXPECT_EQ(get_ccdprop_arr_size(t.data()), c.size) << c.end_at;
    }
    t[3].field = -7;  // any negative number ends the table
    EXPECT_EQ(get_ccdprop_arr_size(t.data()), 3);
}

// The kinds are matched with regard to case, so "oracle" has no key here, whereas set_prop_val
// below ignores case. The two functions have separate sets: HTTP is unknown to get_dbms_key and
// ORACLE to get_ipro_key.
TEST(DsRowKeys, MapTheInstanceKinds) {
    struct Case {
        int (*fn)(const char *, char **);
        const char *type;
        const char *key;  // null: none
    };
    const Case cases[] = {
        {get_dbms_key, "ORACLE", "HAORACLE"},
        {get_dbms_key, "SYBASE", "HASYBASE"},
        {get_dbms_key, "INFORMIX", "HAINFORMIX"},
        {get_dbms_key, "HTTP", nullptr},
        {get_dbms_key, "oracle", nullptr},
        {get_dbms_key, "OPS", nullptr},
        {get_ipro_key, "HTTP", "NSHTTP"},
        {get_ipro_key, "NEWS", "NSNEWS"},
        {get_ipro_key, "MAIL", "NSMAIL"},
        {get_ipro_key, "DNS", "DNS"},
        {get_ipro_key, "ORACLE", nullptr},
        {get_ipro_key, "NFS", nullptr},
        {get_ipro_key, "", nullptr},
    };
    for (const Case &c : cases) {
        char *key = nullptr;
        int got = c.fn(c.type, &key);
        if (c.key == nullptr) {
            EXPECT_EQ(got, 0) << c.type;
            EXPECT_EQ(key, nullptr) << c.type;
        } else {
            ASSERT_EQ(got, 1) << c.type;
            EXPECT_STREQ(key, c.key);
            // The key is allocated for the caller, who has to free it.
            std::free(key);
        }
    }
    char *key = nullptr;
    EXPECT_EQ(get_dbms_key(nullptr, &key), 0);
    EXPECT_EQ(get_ipro_key("HTTP", nullptr), 0);
}

// A configuration database with the given lines, open for one test.
class CcdFile {
public:
    explicit CcdFile(const std::string &content) {
        root_.write(kCcd, content);
        db_ = cdbopen(orv::rooted(kCcd).c_str());
        // A constructor cannot use ASSERT_NE, which returns from the function, so a failed open is
        // recorded and the test goes on with a null handle.
        EXPECT_NE(db_, nullptr);
    }
    // The body runs before the members are destroyed, so the handle is closed while root_ still
    // exists.
    ~CcdFile() { cdbclose(db_); }
    cdb_handle_t *db() const { return db_; }

private:
    // Declared before db_ and needed first: the file must be written below the root before it can
    // be opened.
    dstest::TempRoot root_;
    cdb_handle_t *db_ = nullptr;
};

struct ChooseCase {
    const char *label;
    const char *file;
    const char *key;
    const char *wanted;
    int index;
    const char *row;  // null: none chosen
};

// The first matching row in file order wins. In DS_INFO the wanted name and the field are compared
// as kinds: "ORACLE", "ha-oracle" and "Oracle-8" all choose the "oracle" row, though a later row
// reads "ha-oracle" itself, and "HTTP" chooses "nshttp". In instance rows the whole field is
// compared ignoring case, so "ora1" passes over "ora10" and takes "ORA1". Rows without the field,
// "short", or with a null one, "y:", do not end the search for "late".
TEST(DsSetPropVal, MatchesByTypeOrByNameIgnoringCase) {
    const char *file =
        "DS_INFO:nomatch:1:x:0.1:/opt/none\n"
        "DS_INFO:oracle:1:x:1.1:/opt/ora\n"
        "DS_INFO:ha-oracle:0:x:2.2:/opt/ora2\n"
        "DS_INFO:nshttp:1:x:3.0:/opt/http\n"
        "DS_PKG_LIST::\n"
        "HAORACLE:x:ora10:lh1\n"
        "HAORACLE:x:ORA1:lh1\n"
        "HAORACLE:x:ora1:lh2\n"
        "HAORACLE:short\n"
        "HAORACLE:y:\n"
        "HAORACLE:z:late:lh3\n"
        "NSHTTP:Web1:lh1:/opt\n"
        "NSHTTP_PROBE:web1:/bin/probe:60:10:1\n";
    const ChooseCase cases[] = {
        {"type oracle", file, "DS_INFO", "ORACLE", 0, "oracle:1:x:1.1:/opt/ora"},
        {"type ha-oracle", file, "DS_INFO", "ha-oracle", 0, "oracle:1:x:1.1:/opt/ora"},
        {"type Oracle-8", file, "DS_INFO", "Oracle-8", 0, "oracle:1:x:1.1:/opt/ora"},
        {"type http", file, "DS_INFO", "HTTP", 0, "nshttp:1:x:3.0:/opt/http"},
        {"no such type", file, "DS_INFO", "NFS", 0, nullptr},
        {"wanted not a data service", file, "DS_INFO", "webserver", 0, nullptr},
        {"empty field 0", file, "DS_PKG_LIST", "ORACLE", 0, nullptr},
        {"instance ignoring case", file, "HAORACLE", "ora1", 1, "x:ORA1:lh1"},
        {"instance upper", file, "HAORACLE", "ORA1", 1, "x:ORA1:lh1"},
        {"not a prefix", file, "HAORACLE", "ora", 1, nullptr},
        {"past a null field", file, "HAORACLE", "late", 1, "z:late:lh3"},
        {"other field", file, "HAORACLE", "LH2", 2, "x:ora1:lh2"},
        {"web instance", file, "NSHTTP", "WEB1", 0, "Web1:lh1:/opt"},
        {"probe row", file, "NSHTTP_PROBE", "Web1", 0, "web1:/bin/probe:60:10:1"},
        {"no rows of the key", file, "DNS", "dns1", 0, nullptr},
        {"index beyond", file, "HAORACLE", "lh1", 9, nullptr},
    };
    for (const ChooseCase &c : cases) {
        CcdFile f(c.file);
        // The row starts as a marker so that the null expected after a failed choice must have
        // been written by set_prop_val itself.
        prop_val_t choice{reinterpret_cast<char *>(1), nullptr};
        const ccdprop_t *table = get_ora_prop_arr();
        int got = set_prop_val(f.db(), table, c.key, c.wanted, c.index, &choice);
        if (c.row == nullptr) {
            EXPECT_EQ(got, 0) << c.label;
            EXPECT_EQ(choice.row, nullptr) << c.label;
        } else {
            ASSERT_EQ(got, 1) << c.label;
            EXPECT_STREQ(choice.row, c.row) << c.label;
            EXPECT_EQ(choice.table, table) << c.label;
        }
        // Called after failed choices as well, so it has to accept a null row. It sets the row to
        // null after freeing it, which makes a second call harmless.
        free_prop_val(&choice, 1);
        EXPECT_EQ(choice.row, nullptr);
    }
}

TEST(DsSetPropVal, RejectsMissingArguments) {
    CcdFile f("DS_INFO:oracle:1\n");
    prop_val_t choice{nullptr, nullptr};
    EXPECT_EQ(set_prop_val(f.db(), get_dsinfo_prop_arr(), nullptr, "ORACLE", 0, &choice), 0);
    EXPECT_EQ(set_prop_val(f.db(), get_dsinfo_prop_arr(), "DS_INFO", "ORACLE", 0, nullptr), 0);
    EXPECT_EQ(set_prop_val(f.db(), get_dsinfo_prop_arr(), "DS_INFO", nullptr, 0, &choice), 0);
    EXPECT_EQ(set_prop_val(nullptr, get_dsinfo_prop_arr(), "DS_INFO", "ORACLE", 0, &choice), 0);
    EXPECT_EQ(choice.row, nullptr);
    // A null array is accepted whatever the count says.
    free_prop_val(nullptr, 3);
}

struct BuildCase {
    const char *label;
    std::vector<std::pair<const char *, const ccdprop_t *>> choices;  // row (null: none), table
    Lines expected;
};

// For each chosen row the table decides which places become properties. "oracle:1:x:1.1:/opt/ora"
// gives four: place 0 as id 7, place 1 as "Yes", place 3 as id 9 and place 4 as the path; the "x"
// at 2 has no entry and is dropped. "Has monitor" turns 1 into Yes and 0 into No, but a missing
// field stays empty. Of "scott/tiger" just the part before the slash is given out.
TEST(DsInitCcdProps, OnePropertyPerEntryOfEveryChosenRow) {
    const BuildCase cases[] = {
        {"ds info",
         {{"oracle:1:x:1.1:/opt/ora", get_dsinfo_prop_arr()}},
         {"7|<null>|<null>|oracle", "0|Has monitor|Has monitor|Yes", "9|<null>|<null>|1.1",
          "0|Base directory path|Base directory path|/opt/ora"}},
        {"one field",
         {{"oracle", get_dsinfo_prop_arr()}},
         {"7|<null>|<null>|oracle", "0|Has monitor|Has monitor|", "9|<null>|<null>|",
          "0|Base directory path|Base directory path|"}},
        // A field at a trailing ':' is null; a missing one is the empty string.
        {"trailing colon",
         {{"oracle:0:", get_dsinfo_prop_arr()}},
         {"7|<null>|<null>|oracle", "0|Has monitor|Has monitor|No", "9|<null>|<null>|<null>",
          "0|Base directory path|Base directory path|<null>"}},
        {"choices in order, empty ones skipped",
         {{"p:/pkg/a", get_dspkginfo_prop_arr()},
          {nullptr, get_dsinfo_prop_arr()},
          {"d:svc1,svc2", get_dsdepend_prop_arr()}},
         {"8|<null>|<null>|/pkg/a", "0|Dependeny list|Dependeny list|svc1,svc2"}},
        {"password hidden",
         {{"x:ora1:lh1:60:30:120:5:scott/tiger:/p/init.ora:LISTENER", get_ora_prop_arr()}},
         {"0|Name|Name|ora1", "10|<null>|<null>|lh1", "0|Probe cycle|Probe cycle|60",
          "0|Fault probe timeout|Fault probe timeout|30", "0|Connectivity probe cycle|Connectivity probe cycle|120",
          "0|Restart delay|Restart delay|5", "0|User name/password|User name/password|scott",
          "0|Parameter file name|Parameter file name|/p/init.ora", "0|Listener name|Listener name|LISTENER"}},
        {"no rows", {{nullptr, get_dsinfo_prop_arr()}}, {}},
        {"no choices", {}, {}},
    };
    for (const BuildCase &c : cases) {
        std::vector<prop_val_t> choices;
        // Copied with strdup because free_prop_val frees the rows further down, which string
        // literals would not survive. A null row is kept as null and stands for a choice that
        // found nothing.
        for (const auto &[row, table] : c.choices) choices.push_back({row ? strdup(row) : nullptr, table});
        dstest::PropList out;
        // An empty vector may give a null data(), and init_ccd_props refuses a null array. The
        // dummy gives it a valid address, so that the case with a count of 0 is tested instead.
        prop_val_t dummy{nullptr, nullptr};
        ASSERT_EQ(
            init_ccd_props(choices.empty() ? &dummy : choices.data(), static_cast<int>(choices.size()), &out.list), 1)
            << c.label;
        ASSERT_NE(out.list, nullptr) << c.label;  // an empty list is still a list
        EXPECT_EQ(dstest::props(out.list), c.expected) << c.label;
        free_prop_val(choices.data(), static_cast<int>(choices.size()));
    }
}

TEST(DsInitCcdProps, FailsOnBadTablesAndArguments) {
    // The end entry sits at index 200, one past the limit, so the size of this table is -1 and the
    // build has to refuse it.
    std::vector<ccdprop_t> huge(201, ccdprop_t{0, {0, nullptr, nullptr, const_cast<char *>("")}});
    huge.back().field = -1;
    char row[] = "a:b";
    // The first choice is good and the second is not. The call has to fail as a whole and leave
    // the list null, not hand out the properties of the first. The rows point to a local array, so
    // free_prop_val must not be used on them.
    prop_val_t bad[] = {{row, get_dsinfo_prop_arr()}, {row, huge.data()}};
    dstest::PropList out;
    EXPECT_EQ(init_ccd_props(bad, 2, &out.list), 0);
    EXPECT_EQ(out.list, nullptr);
    prop_val_t null_table[] = {{row, nullptr}};
    EXPECT_EQ(init_ccd_props(null_table, 1, &out.list), 0);
    EXPECT_EQ(init_ccd_props(nullptr, 1, &out.list), 0);
    EXPECT_EQ(init_ccd_props(bad, 1, nullptr), 0);
}

TEST(DsInitCcdProps, ANegativeCountIsNoChoices) {
    prop_val_t dummy{nullptr, nullptr};
    dstest::PropList out;
    // A negative count behaves as 0 does: the call succeeds and gives an empty list, which the
    // caller still has to release.
    ASSERT_EQ(init_ccd_props(&dummy, -1, &out.list), 1);
    ASSERT_NE(out.list, nullptr);
    EXPECT_TRUE(dstest::props(out.list).empty());
}

// A choice that finds no row returns false and adds nothing, so the missing NSMAIL_PROBE row
// leaves two chosen and does not spoil the build. The properties follow the order of the calls:
// five from the mail table at 0 to 4, then ten from the mail_conf table at 5 to 14, which makes
// 15. "MAIL1" is found for "mail1" because names are compared without regard to case.
TEST(DsChoices, ChoosesInOrderAndBuildsOneList) {
    CcdFile f(
        "NSMAIL:mail1:lh1:3:10:/etc/mail.conf\n"
        "NSMAIL_CONF:MAIL1:example.com:po:/bin:/box:admin:u1:g1:forms:a:b\n");
    orv::ds::Choices choices;
    EXPECT_TRUE(choices.choose(f.db(), get_mail_prop_arr(), "NSMAIL", "mail1", 0));
    EXPECT_FALSE(choices.choose(f.db(), get_probe_prop_arr(), "NSMAIL_PROBE", "mail1", 0));
    EXPECT_TRUE(choices.choose(f.db(), get_mailconf_prop_arr(), "NSMAIL_CONF", "mail1", 0));
    EXPECT_EQ(choices.chosen(), 2);
    dstest::PropList out;
    ASSERT_EQ(choices.build(&out.list), 1);
    Lines got = dstest::props(out.list);
    // An ASSERT, since the fixed indexes below would reach past the end of a shorter list.
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got[0], "0|Name|Name|mail1");
    EXPECT_EQ(got[4], "0|Configuration file|Configuration file|/etc/mail.conf");
    EXPECT_EQ(got[5], "0|Domain name|Domain name|example.com");
    EXPECT_EQ(got[14], "0|???|???|b");
}

}  // namespace
