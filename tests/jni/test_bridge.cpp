// The test bridge: the library's bridge code bound to ORVResource over
// scripted providers, so the JVM suites can drive every answer the bridge
// distinguishes. The resource name selects the script. Type 9 has empty
// slots in every table.
#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "jni/bridge.hpp"
#include "kit/c_memory.hpp"
#include "platform/message.hpp"

namespace {

using orv::bridge::DispatchTables;

// Compares the whole name, so "null" does not also catch "nulltext", and a name no script knows
// falls through to each function's default answer.
bool is(const char *name, const char *script) { return std::strcmp(name, script) == 0; }

// The script "exhausted": memory runs out inside the query.
void exhaust(const char *name) {
    // Thrown before a script touches its output, so the caller is left with nothing to free from
    // this call.
    if (is(name, "exhausted")) throw std::bad_alloc();
}

// "many:N" gives N.
long many(const char *name) { return std::strncmp(name, "many:", 5) == 0 ? std::strtol(name + 5, nullptr, 10) : -1; }

// Grows the list by one slot and fills it. The result is 1 or 0 like a provider's own, so scripts
// chain calls with && and stop at the first that finds no memory.
int add_rsrc(orvadm_rsrc_t ***list, int type, const char *name, const char *label) {
    if (!orv::alloc_list(list, 1)) return 0;
    // The new slot is the last one counted: when the count has become 3, index 2 is filled and the
    // two entries before it stay as they are.
    orvadm_rsrc_t *r = (*list)[orv::list_count(*list) - 1];
    r->type = type;
    r->name = orv::c_copy(name);
    r->label = orv::c_copy(label);
    return 1;
}

// Works as add_rsrc does, for properties. An id of 0, 3 or -1 is stored as given, because telling
// them apart is the bridge's part.
int add_prop(orvadm_prop_t ***list, int id, const char *name, const char *desc, const char *value) {
    if (!orv::alloc_list(list, 1)) return 0;
    orvadm_prop_t *p = (*list)[orv::list_count(*list) - 1];
    p->id = id;
    p->name = orv::c_copy(name);
    p->description = orv::c_copy(desc);
    p->value = orv::c_copy(value);
    return 1;
}

// Answers by name alone; the type is ignored. With "fail" the output is left untouched, so a
// caller must not read it after a result of 0.
int script_state(int type, const char *name, orvadm_state_t **out) {
    exhaust(name);
    if (is(name, "fail")) return 0;
    // Zeroed C memory: "nulltext" sets just the code and relies on calloc for a null text pointer.
    auto *s = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
    if (is(name, "nulltext")) {
        s->code = ORVADM_STATE_UNKNOWN;
    } else if (is(name, "bytes")) {
        s->code = ORVADM_STATE_UP;
        // The literal is split because a hex escape takes every hex digit that follows it, and A
        // is one: unsplit, \xfeA would be a single escape. The last character takes four bytes in
        // standard UTF-8, a form that JNI's modified UTF-8 does not use.
        s->text = orv::c_copy(
            "\xff\xfe"
            "A\xf0\x9f\x98\x80");  // two stray bytes, A, and U+1F600
    } else {
        s->code = ORVADM_STATE_UP;
        s->text = orv::c_copy("Up");
    }
    *out = s;
    return 1;
}

// Three kinds of answer: failure (0), success with the list pointer left as it came ("null"), and
// success with entries.
int script_props(int type, const char *name, orvadm_prop_t ***out) {
    exhaust(name);
    if (is(name, "fail")) return 0;
    if (is(name, "null")) return 1;
    long n = many(name);
    if (n >= 0) {
        // "many:3" gives three properties with id 3 and the values 0, 1 and 2. "many:0" adds
        // nothing and so leaves the output as "null" does.
        for (long i = 0; i < n; ++i)
            if (!add_prop(out, 3, nullptr, nullptr, std::to_string(i).c_str())) return 0;
        return 1;
    }
    // The default list mixes the cases in a fixed order: id without name, id 0 without name, null
    // value, id 0 with name and description, negative id.
    return add_prop(out, 3, nullptr, nullptr, "SCI") && add_prop(out, 0, nullptr, nullptr, "v") &&
           add_prop(out, 3, nullptr, nullptr, nullptr) && add_prop(out, 0, "n", "d", "x") &&
           add_prop(out, -1, "neg", "negative id", "y");
}

// The caller's array must have room for 20 entries, the most this script writes.
int script_child_types(int type, const char *name, int *count, int *types) {
    exhaust(name);
    if (is(name, "fail")) return 0;
    if (is(name, "zero")) {
        *count = 0;
        return 1;
    }
    // "over" reports 25 types while the loop below stops at 20, so the count exceeds what was
    // written. Any other name gives 2, the types 1 and 2.
    int n = is(name, "twenty") ? 20 : is(name, "over") ? 25 : 2;
    for (int i = 0; i < n && i < 20; ++i) types[i] = i + 1;
    *count = n;
    return 1;
}

// The list scripts shared by children, primaries, possibly mastered and
// affiliates.
int script_list(int type, const char *name, orvadm_rsrc_t ***out) {
    exhaust(name);
    if (is(name, "fail")) return 0;
    if (is(name, "null")) return 1;
    // Differs from "null" above: here alloc_list is run for zero entries, there the output is not
    // touched at all.
    if (is(name, "empty")) return orv::alloc_list(out, 0);
    long n = many(name);
    if (n >= 0) {
        // "many:2" gives r0 with label l0 and r1 with label l1, both of type 5, so order and
        // pairing can be checked from the numbers.
        for (long i = 0; i < n; ++i) {
            std::string r = "r" + std::to_string(i), l = "l" + std::to_string(i);
            if (!add_rsrc(out, 5, r.c_str(), l.c_str())) return 0;
        }
        return 1;
    }
    if (is(name, "labelonly")) return add_rsrc(out, 6, nullptr, "L");
    if (is(name, "nameonly")) return add_rsrc(out, 6, "N", nullptr);
    // The entry without name and label stands between two complete ones, so a reader has to get
    // past it to reach b.
    if (is(name, "neither"))
        return add_rsrc(out, 5, "a", "a") && add_rsrc(out, 5, nullptr, nullptr) && add_rsrc(out, 5, "b", "b");
    return add_rsrc(out, 5, "node1", "Node 1") && add_rsrc(out, 6, "lh1", "lh1");
}

// Its scripts have names of their own, with "cur-" in front, because script_list may see the same
// name: "cur-fail" gives the normal list there and a failure here, while "fail" fails there and
// gives node1 here.
int script_current(int type, const char *name, orvadm_rsrc_t **out) {
    // Written before the outcome is chosen, so the query leaves its trace even when it fails or
    // throws.
    orv::message("SCRIPT: current primary asked for %s\n", name);
    if (is(name, "cur-fail")) return 0;
    if (is(name, "cur-exhausted")) throw std::bad_alloc();
    if (is(name, "cur-null")) return 1;
    auto *r = static_cast<orvadm_rsrc_t *>(std::calloc(1, sizeof(orvadm_rsrc_t)));
    r->type = 5;
    r->name = orv::c_copy("node1");
    r->label = orv::c_copy("node1");
    *out = r;
    return 1;
}

// The child's name alone selects the script. "no" is not a child, "yes" is one with a label, and
// any other name is a child whose label pointer stays as the caller set it.
int script_is_child(int ptype, const char *pname, int ctype, const char *cname, char **label) {
    exhaust(cname);
    if (is(cname, "no")) return 0;
    if (is(cname, "yes")) *label = orv::c_copy("Lbl");
    return 1;
}

// The braces set every slot to null first, so index 0 and type 9 stay empty simply by not being
// assigned. As this runs at compile time, a type beyond the tables would stop the build.
constexpr DispatchTables make_tables() {
    DispatchTables t{};
    for (int type = 1; type <= 16; ++type) {
        if (type == 9) continue;
        t.state[type] = script_state;
        t.props[type] = script_props;
        t.child_types[type] = script_child_types;
        // Four tables share this function, so one resource name gives the same list whichever of
        // the four queries is asked.
        t.children[type] = script_list;
        t.primaries[type] = script_list;
        t.current_primary[type] = script_current;
        t.poss_mastered[type] = script_list;
        t.affiliates[type] = script_list;
        t.is_child[type] = script_is_child;
    }
    return t;
}

constexpr DispatchTables kTables = make_tables();

}  // namespace

extern "C" {

// The JVM finds this function by its symbol, made of package, class and method name, so a rename
// on either side must be made on both. The jobject parameter makes it an instance method.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceState(JNIEnv *env, jobject self,
                                                                                         jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_state, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceProperty(JNIEnv *env, jobject self,
                                                                                            jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_property, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildTypes(JNIEnv *env, jobject self,
                                                                                      jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_child_types, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildResources(JNIEnv *env, jobject self,
                                                                                          jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_children, env, self, kTables, type, name);
}

// No entry point here asks for the current primary, so script_current runs just when a bridge
// query takes it from kTables.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPrimaries(JNIEnv *env, jobject self,
                                                                                     jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_primaries, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPossiblyMastered(JNIEnv *env, jobject self,
                                                                                            jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_poss_mastered, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getAffiliates(JNIEnv *env, jobject self,
                                                                                      jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_affiliates, env, self, kTables, type, name);
}

// Takes two pairs of type and name, parent first. Swapping them would still compile, but the
// script would then be chosen by the parent's name.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_isChildResource(
    JNIEnv *env, jobject self, jint parent_type, jstring parent_name, jint child_type, jstring child_name) {
    return orv::bridge::entry(orv::bridge::is_child, env, self, kTables, parent_type, parent_name, child_type,
                              child_name);
}

}  // extern "C"
