#include "native/bridge.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "native/jni_util.hpp"
#include "platform/message.hpp"

namespace orv::bridge {

namespace {

constexpr const char *kModule = "ORVResourceImp";

// Owners of the answers, so every answer is freed exactly once on every path.
struct PropsFree {
    void operator()(orvadm_prop_t **p) const { orvadm_free_props(&p); }
};
struct RsrcsFree {
    void operator()(orvadm_rsrc_t **p) const { orvadm_free_rsrcs(&p); }
};
struct RsrcFree {
    void operator()(orvadm_rsrc_t *p) const { orvadm_free_rsrc_struct(&p); }
};
struct StateFree {
    void operator()(orvadm_state_t *p) const { orvadm_free_state_struct(&p); }
};
using PropsOwner = std::unique_ptr<orvadm_prop_t *, PropsFree>;
using RsrcsOwner = std::unique_ptr<orvadm_rsrc_t *, RsrcsFree>;
using RsrcOwner = std::unique_ptr<orvadm_rsrc_t, RsrcFree>;
using StateOwner = std::unique_ptr<orvadm_state_t, StateFree>;

void provider_failed(const char *text, jint type, const char *name) {
    orv::message("ORV:: %s: %s %d %s %s.\n", kModule, text, static_cast<int>(type), "name", name);
}

void provider_failed2(const char *text1, const char *text2, jint type, const char *name) {
    orv::message("ORV:: %s: %s %s %d %s %s.\n", kModule, text1, text2, static_cast<int>(type), "name", name);
}

// The slot of a table for a type code, or null when the code is outside the
// table or its slot is empty; the caller then answers 0 after this message.
template <typename Fn>
Fn slot(const Table<Fn> &table, jint type) {
    if (type < 0 || type >= ORVADM_TYPE_SLOTS || table[static_cast<std::size_t>(type)] == nullptr) {
        orv::message("ORV:: %s: No provider for resource type %d.\n", kModule, static_cast<int>(type));
        return nullptr;
    }
    return table[static_cast<std::size_t>(type)];
}

// The resource name from Java; a null name is refused with a message
// (reading it would crash the JVM).
bool have_name(const jni::Utf &name, jint type) {
    if (name) return true;
    orv::message("ORV:: %s: Null resource name for resource type %d.\n", kModule, static_cast<int>(type));
    return false;
}

// Calls a (type, name) callback once for each record of a resource list, in
// list order. Stops at the first callback that leaves an exception pending.
bool report_each(JNIEnv *env, jobject self, jmethodID mid, orvadm_rsrc_t **list) {
    for (orvadm_rsrc_t **p = list; *p != nullptr; ++p) {
        jni::Local<jstring> jname(env, jni::new_string(env, (*p)->name));
        if (!jname) return false;
        env->CallVoidMethod(self, mid, static_cast<jint>((*p)->type), jname.get());
        if (jni::failed(env)) return false;
    }
    return true;
}

// getPossiblyMastered and getAffiliates: a list reported through one
// (type, name) callback.
jint report_list(JNIEnv *env, jobject self, const Table<orvadm_rsrcs_fn> &table, jint type, jstring jname,
                 const char *text1, const char *text2, const char *callback) {
    auto fn = slot(table, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    orvadm_rsrc_t **raw = nullptr;
    if (!fn(type, name.get(), &raw)) {
        provider_failed2(text1, text2, type, name.get());
        return 0;
    }
    name.release();
    RsrcsOwner list(raw);
    if (!list) return 1;
    jmethodID mid = jni::method(env, cls.get(), kModule, callback, "(ILjava/lang/String;)V");
    if (mid == nullptr) return 0;
    return report_each(env, self, mid, list.get()) ? 1 : 0;
}

}  // namespace

jint get_state(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    auto fn = slot(t.state, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    orvadm_state_t *raw = nullptr;
    if (!fn(type, name.get(), &raw)) {
        provider_failed("Error getting state for resource type", type, name.get());
        return 0;
    }
    StateOwner state(raw);
    jmethodID mid = jni::method(env, cls.get(), kModule, "setState", "(ILjava/lang/String;)V");
    if (mid == nullptr) return 0;
    if (!state) return 0;  // a state provider that succeeds always delivers a record
    jni::Local<jstring> text(env, jni::new_string(env, state->text));
    if (!text) return 0;
    env->CallVoidMethod(self, mid, static_cast<jint>(state->code), text.get());
    return jni::failed(env) ? 0 : 1;
}

jint get_property(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    auto fn = slot(t.props, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    orvadm_prop_t **raw = nullptr;
    if (!fn(type, name.get(), &raw)) {
        provider_failed("Error getting properties for resource type", type, name.get());
        return 0;
    }
    name.release();
    PropsOwner list(raw);
    if (!list) return 1;
    jmethodID by_id = jni::method(env, cls.get(), kModule, "setProperty", "(ILjava/lang/String;)V");
    if (by_id == nullptr) return 0;
    jmethodID by_name = jni::method(env, cls.get(), kModule, "setProperty",
                                    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (by_name == nullptr) return 0;
    for (orvadm_prop_t **p = list.get(); *p != nullptr; ++p) {
        const orvadm_prop_t *prop = *p;
        // A null string is sent as an empty one (new_string takes null as empty).
        jni::Local<jstring> value(env, jni::new_string(env, prop->value));
        if (!value) return 0;
        if (prop->id > 0) {
            env->CallVoidMethod(self, by_id, static_cast<jint>(prop->id), value.get());
        } else {
            jni::Local<jstring> pname(env, jni::new_string(env, prop->name));
            if (!pname) return 0;
            jni::Local<jstring> desc(env, jni::new_string(env, prop->description));
            if (!desc) return 0;
            env->CallVoidMethod(self, by_name, pname.get(), desc.get(), value.get());
        }
        if (jni::failed(env)) return 0;
    }
    return 1;
}

jint get_child_types(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    auto fn = slot(t.child_types, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    int count = 0;
    int types[ORVADM_TYPE_SLOTS] = {};
    if (!fn(type, name.get(), &count, types)) {
        provider_failed("Error getting child resource types for resource type", type, name.get());
        return 0;
    }
    name.release();
    if (count <= 0) return 0;
    if (count > ORVADM_TYPE_SLOTS) count = ORVADM_TYPE_SLOTS;  // the array holds 20
    jmethodID mid = jni::method(env, cls.get(), kModule, "addToFactoryTable", "(I[I)V");
    if (mid == nullptr) return 0;
    jni::Local<jintArray> array(env, env->NewIntArray(count));
    if (!array) return 0;
    jint values[ORVADM_TYPE_SLOTS];
    for (int i = 0; i < count; ++i) values[i] = types[i];
    env->SetIntArrayRegion(array.get(), 0, count, values);
    if (jni::failed(env)) return 0;
    env->CallVoidMethod(self, mid, static_cast<jint>(count), array.get());
    return jni::failed(env) ? 0 : 1;
}

jint get_children(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    auto fn = slot(t.children, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    orvadm_rsrc_t **raw = nullptr;
    if (!fn(type, name.get(), &raw)) {
        provider_failed("Error getting child resources for resource type", type, name.get());
        return 0;
    }
    name.release();
    RsrcsOwner list(raw);
    if (!list) return 1;
    jmethodID mid = jni::method(env, cls.get(), kModule, "createChildResource",
                                "(ILjava/lang/String;Ljava/lang/String;)V");
    if (mid == nullptr) return 0;
    for (orvadm_rsrc_t **p = list.get(); *p != nullptr; ++p) {
        orvadm_rsrc_t *r = *p;
        if (r->name == nullptr && r->label == nullptr) return 0;  // callbacks made so far stand
        const char *n = r->name != nullptr ? r->name : r->label;
        const char *l = r->label != nullptr ? r->label : r->name;
        jni::Local<jstring> jn(env, jni::new_string(env, n));
        if (!jn) return 0;
        jni::Local<jstring> jl(env, jni::new_string(env, l));
        if (!jl) return 0;
        env->CallVoidMethod(self, mid, static_cast<jint>(r->type), jn.get(), jl.get());
        if (jni::failed(env)) return 0;
    }
    return 1;
}

jint get_primaries(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    auto fn = slot(t.primaries, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    orvadm_rsrc_t **raw = nullptr;
    if (!fn(type, name.get(), &raw)) {
        provider_failed("Error getting primaries for resource type", type, name.get());
        return 0;
    }
    {
        RsrcsOwner list(raw);
        if (!list) return 1;  // the current primary is not asked for
        jmethodID mid = jni::method(env, cls.get(), kModule, "addPrimary", "(ILjava/lang/String;)V");
        if (mid == nullptr) return 0;
        if (!report_each(env, self, mid, list.get())) return 0;
    }
    // An empty current-primary slot answers like a failing provider.
    auto cur = t.current_primary[static_cast<std::size_t>(type)];
    orvadm_rsrc_t *raw_cur = nullptr;
    if (cur == nullptr || !cur(type, name.get(), &raw_cur)) {
        provider_failed("Error getting current primary for resource type", type, name.get());
        return 0;
    }
    name.release();
    RsrcOwner current(raw_cur);
    if (!current) return 1;
    jmethodID mid = jni::method(env, cls.get(), kModule, "setCurrentPrimary", "(ILjava/lang/String;)V");
    if (mid == nullptr) return 0;
    jni::Local<jstring> jn(env, jni::new_string(env, current->name));
    if (!jn) return 0;
    env->CallVoidMethod(self, mid, static_cast<jint>(current->type), jn.get());
    return jni::failed(env) ? 0 : 1;
}

jint get_poss_mastered(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name) {
    return report_list(env, self, t.poss_mastered, type, name, "Error getting possibly mastered resources",
                       "for resource type", "addPossMastered");
}

jint get_affiliates(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name) {
    return report_list(env, self, t.affiliates, type, name, "Error getting resources affiliated with",
                       "resource type", "addAffiliate");
}

jint is_child(JNIEnv *env, jobject self, const DispatchTables &t, jint parent_type, jstring jparent,
              jint child_type, jstring jchild) {
    auto fn = slot(t.is_child, parent_type);
    if (fn == nullptr) return 0;
    jni::Utf parent(env, jparent);
    if (!have_name(parent, parent_type)) return 0;
    jni::Utf child(env, jchild);
    if (!have_name(child, child_type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    char *raw_label = nullptr;
    int found = fn(parent_type, parent.get(), child_type, child.get(), &raw_label);
    parent.release();
    child.release();
    if (!found) return 0;  // not a child: no message
    std::unique_ptr<char, decltype(&std::free)> label(raw_label, &std::free);
    jmethodID mid = jni::method(env, cls.get(), kModule, "createChildResource",
                                "(ILjava/lang/String;Ljava/lang/String;)V");
    if (mid == nullptr) return 0;
    jni::Local<jstring> jlabel(env, label ? jni::new_string(env, label.get()) : nullptr);
    if (label && !jlabel) return 0;
    env->CallVoidMethod(self, mid, child_type, jchild, label ? jlabel.get() : jchild);
    return jni::failed(env) ? 0 : 1;
}

}  // namespace orv::bridge
