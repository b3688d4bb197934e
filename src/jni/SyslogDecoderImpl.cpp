// The JNI entry points of the event map and the event decoder:
// SyslogManager's initSyslogRE loads the map into tSyslogRE
// (event/event_map.cpp), freeSyslogRE releases it, and decodeSyslog turns
// one cluster log message into the fields of a Java event object
// (event/decode_rules.cpp). The same lookups for C code are in
// event/lookups.cpp.
#include "event/event_map.hpp"
#include "event/id_traits.hpp"
#include "event/syslog_decoder.hpp"

#include <jni.h>

#include <optional>
#include <string>

#include "jni/event_jni.hpp"
#include "jni/jni_util.hpp"
#include "platform/message.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"

namespace orv::event {

namespace {

constexpr const char *kModule = "SyslogDecoderImpl";
constexpr const char *kNoMethod = "ORV:: SyslogDecoderImpl: failed to get method id\n";

// The eight setters of the event object, all looked up before any is
// called, once per event class.
constexpr orv::jni::MethodCache::Method kSetters[] = {
    {"setResourceName", orv::event::kStringSetter},
    {"setSyslogResourceType", orv::event::kStringSetter},
    {"setSyslogMessageNum", "(I)V"},
    {"setDescription", orv::event::kStringSetter},
    {"setCurrentMaster", orv::event::kStringSetter},
    {"setDataServiceType", orv::event::kStringSetter},
    {"setDataServiceSpecific", orv::event::kStringSetter},
    {"setMisc", orv::event::kStringSetter},
};
enum Setter { resource_name, resource_type, message_num, description, current_master, ds_type, ds_specific, misc };
orv::jni::MethodCache setters(kSetters);

// Calls a String setter; false when the string could not be made or the
// setter left an exception pending. The string's local reference is not
// deleted: a decode makes at most six, well inside the sixteen a native
// method may hold, and the JVM frees them all when decodeSyslog returns.
bool call_string(JNIEnv *env, jobject obj, jmethodID m, const std::string &value) {
    jvalue arg;
    arg.l = orv::event::new_string(env, value);
    if (arg.l == nullptr) return false;
    env->CallVoidMethodA(obj, m, &arg);
    return !orv::jni::failed(env);
}

jint decode_syslog(JNIEnv *env, jstring jtext, jobject event) {
    if (jtext == nullptr || event == nullptr) return -1;
    std::string text;
    if (!orv::jni::string_bytes(env, jtext, text)) return -1;
    std::optional<orv::event::MessageParts> parts = orv::event::split_message(text);
    if (!parts) return -1;

    jmethodID m[std::size(kSetters)];
    bool have_setters;
    {
        orv::jni::Local<jclass> cls(env, env->GetObjectClass(event));
        have_setters = setters.find(env, cls.get(), m);
    }
    std::optional<orv::event::Event> ev;
    {
        // The entry is used only while the map cannot be released.
        orv::event::MapReading map;
        orv::event::IdTraits traits;
        const SyslogRE *entry = map.find(parts->id, traits);
        if (entry == nullptr) return -1;
        if (!have_setters) {
            orv::message("%s", kNoMethod);
            return -1;
        }
        ev = orv::event::decode(*parts, *entry, traits);
    }
    if (!ev) return -1;

    if (!call_string(env, event, m[resource_type], ev->resource_type)) return -1;
    jvalue num;
    num.i = static_cast<jint>(ev->message_num);
    env->CallVoidMethodA(event, m[message_num], &num);
    if (orv::jni::failed(env)) return -1;
    if (!call_string(env, event, m[description], ev->description)) return -1;
    if (!ev->resource_name.empty() && !call_string(env, event, m[resource_name], ev->resource_name)) return -1;
    if (!ev->current_master.empty() && !call_string(env, event, m[current_master], ev->current_master)) return -1;
    if (!ev->misc.empty() && !call_string(env, event, m[misc], ev->misc)) return -1;
    if (ev->ds_type != nullptr && !call_string(env, event, m[ds_type], ev->ds_type)) return -1;
    return 0;
}

}  // namespace

}  // namespace orv::event

extern "C" {

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_initSyslogRE(JNIEnv *, jobject) {
    return orv::event::guarded(orv::event::kModule,
                               [&] { return orv::event::load_map(orv::rooted(orv::paths::kEventMap)); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_freeSyslogRE(JNIEnv *, jobject) {
    return orv::event::guarded(orv::event::kModule, [] {
        orv::event::free_map();
        return 0;
    });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_decodeSyslog(JNIEnv *env, jobject,
                                                                                        jstring text, jobject event) {
    return orv::event::guarded(orv::event::kModule, [&] { return orv::event::decode_syslog(env, text, event); });
}

}  // extern "C"
