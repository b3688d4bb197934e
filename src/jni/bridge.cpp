#include "jni/bridge.hpp"

#include <utility>

#include "jni/jni_util.hpp"
#include "kit/c_memory.hpp"
#include "platform/message.hpp"

namespace orv::bridge {

namespace {

// The callbacks of ORVResource, each found once per class.
jni::Callback set_state_cb(kModule, "setState", "(ILjava/lang/String;)V");
jni::Callback set_property_by_id_cb(kModule, "setProperty", "(ILjava/lang/String;)V");
jni::Callback set_property_by_name_cb(kModule, "setProperty",
                                      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
jni::Callback add_to_factory_table_cb(kModule, "addToFactoryTable", "(I[I)V");
jni::Callback create_child_resource_cb(kModule, "createChildResource", "(ILjava/lang/String;Ljava/lang/String;)V");
jni::Callback add_primary_cb(kModule, "addPrimary", "(ILjava/lang/String;)V");
jni::Callback set_current_primary_cb(kModule, "setCurrentPrimary", "(ILjava/lang/String;)V");
jni::Callback add_poss_mastered_cb(kModule, "addPossMastered", "(ILjava/lang/String;)V");
jni::Callback add_affiliate_cb(kModule, "addAffiliate", "(ILjava/lang/String;)V");

void provider_failed(const char *text, jint type, const char *name) {
    orv::message("ORV:: %s: %s %d %s %s.\n", kModule, text, static_cast<int>(type), "name", name);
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

// What a provider hands back through one out-parameter, kept by its owner
// from the kit, so every answer is freed exactly once on every path. ask
// makes the provider call; the owner takes the answer only when the call
// succeeds.
template <typename Owner>
struct Held {
    Owner owner;

    template <typename Fn>
    bool ask(JNIEnv *, Fn fn, jint type, const char *name) {
        typename Owner::pointer raw = nullptr;
        if (!fn(type, name, &raw)) return false;
        owner.reset(raw);
        return true;
    }
};
using State = Held<OwnedState>;
using Props = Held<OwnedProps>;
using Rsrcs = Held<OwnedRsrcs>;

// The child type codes: a count and up to 20 codes.
struct ChildTypes {
    int count = 0;
    int types[ORVADM_TYPE_SLOTS] = {};

    bool ask(JNIEnv *, orvadm_child_types_fn fn, jint type, const char *name) {
        return fn(type, name, &count, types) != 0;
    }
};

// Whether the child named from Java belongs to the parent, and its label.
// The child's name is read (and a null one refused) just before the call.
struct ChildLabel {
    jint child_type;
    jstring jchild;
    CStr label{nullptr};

    bool ask(JNIEnv *env, orvadm_is_child_fn fn, jint parent_type, const char *parent) {
        jni::Utf child(env, jchild);
        if (!have_name(child, child_type)) return false;
        char *raw = nullptr;
        if (!fn(parent_type, parent, child_type, child.get(), &raw)) return false;
        label.reset(raw);
        return true;
    }
};

// What every query does before it reports: the provider from the table
// slot, the resource name from Java, the caller's class, the provider call
// and, when it fails, the failure message (none when failure is null) and
// the answer 0. Then report(cls, name, answer) makes the callbacks and
// gives the method's result.
template <typename Answer, typename Fn, typename Report>
jint query(JNIEnv *env, jobject self, const Table<Fn> &table, jint type, jstring jname, const char *failure,
           Report report, Answer answer = Answer()) {
    Fn fn = slot(table, type);
    if (fn == nullptr) return 0;
    jni::Utf name(env, jname);
    if (!have_name(name, type)) return 0;
    jni::Local<jclass> cls(env, env->GetObjectClass(self));
    if (!answer.ask(env, fn, type, name.get())) {
        if (failure != nullptr) provider_failed(failure, type, name.get());
        return 0;
    }
    return report(cls.get(), name.get(), answer);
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
                 const char *failure, jni::Callback &callback) {
    return query<Rsrcs>(env, self, table, type, jname, failure, [&](jclass cls, const char *, Rsrcs &a) -> jint {
        if (!a.owner) return 1;
        jmethodID mid = callback.find(env, cls);
        if (mid == nullptr) return 0;
        return report_each(env, self, mid, a.owner.get()) ? 1 : 0;
    });
}

}  // namespace

jint get_state(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    return query<State>(env, self, t.state, type, jname, "Error getting state for resource type",
                        [&](jclass cls, const char *, State &a) -> jint {
                            jmethodID mid = set_state_cb.find(env, cls);
                            if (mid == nullptr) return 0;
                            const orvadm_state_t *state = a.owner.get();
                            if (state == nullptr) return 0;  // a state provider that succeeds always delivers a record
                            jni::Local<jstring> text(env, jni::new_string(env, state->text));
                            if (!text) return 0;
                            env->CallVoidMethod(self, mid, static_cast<jint>(state->code), text.get());
                            return jni::failed(env) ? 0 : 1;
                        });
}

jint get_property(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    return query<Props>(env, self, t.props, type, jname, "Error getting properties for resource type",
                        [&](jclass cls, const char *, Props &a) -> jint {
                            if (!a.owner) return 1;
                            jmethodID by_id = set_property_by_id_cb.find(env, cls);
                            if (by_id == nullptr) return 0;
                            jmethodID by_name = set_property_by_name_cb.find(env, cls);
                            if (by_name == nullptr) return 0;
                            for (orvadm_prop_t **p = a.owner.get(); *p != nullptr; ++p) {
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
                        });
}

jint get_child_types(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    return query<ChildTypes>(env, self, t.child_types, type, jname,
                             "Error getting child resource types for resource type",
                             [&](jclass cls, const char *, ChildTypes &a) -> jint {
                                 int count = a.count;
                                 if (count <= 0) return 0;
                                 if (count > ORVADM_TYPE_SLOTS) count = ORVADM_TYPE_SLOTS;  // the array holds 20
                                 jmethodID mid = add_to_factory_table_cb.find(env, cls);
                                 if (mid == nullptr) return 0;
                                 jni::Local<jintArray> array(env, env->NewIntArray(count));
                                 if (!array) return 0;
                                 jint values[ORVADM_TYPE_SLOTS];
                                 for (int i = 0; i < count; ++i) values[i] = a.types[i];
                                 env->SetIntArrayRegion(array.get(), 0, count, values);
                                 if (jni::failed(env)) return 0;
                                 env->CallVoidMethod(self, mid, static_cast<jint>(count), array.get());
                                 return jni::failed(env) ? 0 : 1;
                             });
}

jint get_children(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    return query<Rsrcs>(env, self, t.children, type, jname, "Error getting child resources for resource type",
                        [&](jclass cls, const char *, Rsrcs &a) -> jint {
                            if (!a.owner) return 1;
                            jmethodID mid = create_child_resource_cb.find(env, cls);
                            if (mid == nullptr) return 0;
                            for (orvadm_rsrc_t **p = a.owner.get(); *p != nullptr; ++p) {
                                const orvadm_rsrc_t *r = *p;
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
                        });
}

jint get_primaries(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring jname) {
    return query<Rsrcs>(env, self, t.primaries, type, jname, "Error getting primaries for resource type",
                        [&](jclass cls, const char *name, Rsrcs &a) -> jint {
                            {
                                OwnedRsrcs list = std::move(a.owner);
                                if (!list) return 1;  // the current primary is not asked for
                                jmethodID mid = add_primary_cb.find(env, cls);
                                if (mid == nullptr) return 0;
                                if (!report_each(env, self, mid, list.get())) return 0;
                            }
                            // An empty current-primary slot answers like a failing provider.
                            auto cur = t.current_primary[static_cast<std::size_t>(type)];
                            orvadm_rsrc_t *raw_cur = nullptr;
                            if (cur == nullptr || !cur(type, name, &raw_cur)) {
                                provider_failed("Error getting current primary for resource type", type, name);
                                return 0;
                            }
                            OwnedRsrc current(raw_cur);
                            if (!current) return 1;
                            jmethodID mid = set_current_primary_cb.find(env, cls);
                            if (mid == nullptr) return 0;
                            jni::Local<jstring> jn(env, jni::new_string(env, current->name));
                            if (!jn) return 0;
                            env->CallVoidMethod(self, mid, static_cast<jint>(current->type), jn.get());
                            return jni::failed(env) ? 0 : 1;
                        });
}

jint get_poss_mastered(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name) {
    return report_list(env, self, t.poss_mastered, type, name,
                       "Error getting possibly mastered resources for resource type", add_poss_mastered_cb);
}

jint get_affiliates(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name) {
    return report_list(env, self, t.affiliates, type, name, "Error getting resources affiliated with resource type",
                       add_affiliate_cb);
}

jint is_child(JNIEnv *env, jobject self, const DispatchTables &t, jint parent_type, jstring jparent, jint child_type,
              jstring jchild) {
    // Not a child (or a null child name) answers 0 without a failure message.
    return query(
        env, self, t.is_child, parent_type, jparent, nullptr,
        [&](jclass cls, const char *, ChildLabel &a) -> jint {
            jmethodID mid = create_child_resource_cb.find(env, cls);
            if (mid == nullptr) return 0;
            jni::Local<jstring> jlabel(env, a.label ? jni::new_string(env, a.label.get()) : nullptr);
            if (a.label && !jlabel) return 0;
            env->CallVoidMethod(self, mid, child_type, jchild, a.label ? jlabel.get() : jchild);
            return jni::failed(env) ? 0 : 1;
        },
        ChildLabel{child_type, jchild});
}

}  // namespace orv::bridge
