// The log stream reader: SyslogManager.openSyslog attaches the process to
// the log device, readSyslog hands each log message's facility class,
// priority class and text to a Java event object.
//
// The log device is the datagram socket of platform/log_device. Each
// datagram is one message. Its leading "<N>" is the priority word; a
// datagram without a valid one reports the priority word of the last
// message that had one (kernel, emergency before any). The text is the rest
// of the datagram up to its first NUL byte; text beyond 1024 bytes is
// discarded, so a long message arrives as its first 1024 bytes and its tail
// never poses as a message of its own.
#include <jni.h>

#include <iterator>
#include <new>
#include <string>

#include "event/event_jni.hpp"
#include "native/jni_util.hpp"
#include "orvadm/events.h"
#include "platform/log_device.hpp"
#include "platform/message.hpp"
#include "platform/root.hpp"
#include "util/paths.hpp"

namespace {

// The log device, resolved under the installation root when it is bound.
const char *const sLogName = orv::paths::kLogDevice;

constexpr const char *kModule = "SyslogReaderImpl";
constexpr const char *kOpenFailed = "ORV:: SyslogReaderImpl: failed to open %s\n";
constexpr const char *kNoMethod = "ORV:: SyslogReaderImpl: failed to get message id\n";

// Module state, kept for the life of the process: the bound log socket
// and the priority word of the last message that carried one.
orv::logdev::LogSocket g_log;
int g_priority = 0;

jint open_syslog() {
    // A second open replaces the first: its socket is closed and its file
    // removed, so that the same path can be bound again.
    orv::logdev::close(g_log);
    std::string path = orv::rooted(sLogName);
    orv::logdev::OpenError error;
    std::optional<orv::logdev::LogSocket> s = orv::logdev::open(path, &error);
    if (!s) {
        if (error == orv::logdev::OpenError::bind) orv::message(kOpenFailed, path.c_str());
        return -1;
    }
    g_log = std::move(*s);
    return 0;
}

// The event object's callbacks, looked up once per class.
constexpr orv::jni::MethodCache::Method kCallbacks[] = {
    {"setFacility", "(I)V"}, {"setPriority", "(I)V"}, {"setText", orv::event::kStringSetter}};
orv::jni::MethodCache callbacks(kCallbacks);

jint read_syslog(JNIEnv *env, jobject event) {
    if (event == nullptr) return -1;
    char buffer[orv::logdev::kPriorityMax + orv::logdev::kTextMax];
    long n = orv::logdev::receive(g_log.fd, buffer, sizeof buffer);
    if (n < 0) return -1;
    orv::logdev::Message m = orv::logdev::parse(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (m.priority) g_priority = *m.priority;

    orv::jni::Local<jclass> cls(env, env->GetObjectClass(event));
    jmethodID ids[std::size(kCallbacks)];
    if (!callbacks.find(env, cls.get(), ids)) {
        orv::message("%s", kNoMethod);
        return -1;
    }
    auto [set_facility, set_priority, set_text] = ids;
    orv::jni::Local<jstring> text(env, orv::event::new_string(env, m.text));
    if (!text) return -1;
    env->CallVoidMethod(event, set_facility, orv::logdev::facility_class(g_priority));
    if (orv::jni::failed(env)) return -1;
    env->CallVoidMethod(event, set_priority, orv::logdev::priority_class(g_priority));
    if (orv::jni::failed(env)) return -1;
    env->CallVoidMethod(event, set_text, text.get());
    if (orv::jni::failed(env)) return -1;
    return 0;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_openSyslog(JNIEnv *, jobject) {
    return orv::event::guarded(kModule, [&] { return open_syslog(); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_event_SyslogManager_readSyslog(JNIEnv *env, jobject,
                                                                                      jobject event) {
    return orv::event::guarded(kModule, [&] { return read_syslog(env, event); });
}

}  // extern "C"
