// The log stream reader: SyslogManager.openSyslog attaches the process to
// the log device, readSyslog hands each log message's facility class,
// priority class and text to a Java event object.
//
// openSyslog chooses the source each time it is called, in this order:
// - the system journal (platform/journal), where systemd-journald runs: it
//   holds every message of the node and needs no socket of the library;
// - the datagram socket of platform/log_device at the log device, when no
//   live process owns that address (a node without a system logger);
// - the library's own datagram socket, when a live system logger owns the
//   log device and writes no journal: the logger must forward to it.
// Each successful open prints one line naming the source.
//
// On a socket each datagram is one message. Its leading "<N>" is the
// priority word; a datagram without a valid one reports the priority word
// of the last message that had one (kernel, emergency before any). The text
// is the rest of the datagram up to its first NUL byte; text beyond 1024
// bytes is discarded, so a long message arrives as its first 1024 bytes and
// its tail never poses as a message of its own. A journal entry gives the
// same values from its fields.
#include <jni.h>
#include <sys/stat.h>

#include <iterator>
#include <new>
#include <string>

#include "jni/event_jni.hpp"
#include "jni/jni_util.hpp"
#include "orvadm/events.h"
#include "platform/journal.hpp"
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
constexpr const char *kJournalFailed = "ORV:: SyslogReaderImpl: the system journal cannot be read: %s\n";
constexpr const char *kReadingJournal = "ORV:: SyslogReaderImpl: reading the system journal\n";
constexpr const char *kReadingSocket = "ORV:: SyslogReaderImpl: reading the log socket %s\n";
constexpr const char *kReadingOwn =
    "ORV:: SyslogReaderImpl: %s belongs to the system logger; reading %s, to which the system logger must "
    "forward\n";

// Module state, kept for the life of the process: the open journal or the
// bound log socket, and the priority word of the last message that carried
// one.
orv::journal::Reader g_journal;
orv::logdev::LogSocket g_log;
int g_priority = 0;

// Binds the library's own socket when a live logger owns the log device and
// the installation has the socket's directory.
bool open_own_socket(const std::string &device) {
    std::string own = orv::rooted(orv::paths::kOwnLogSocket);
    struct stat st;
    if (!orv::logdev::owned(device) || ::stat(own.substr(0, own.rfind('/')).c_str(), &st) != 0) return false;
    std::optional<orv::logdev::LogSocket> s = orv::logdev::open(own, nullptr);
    if (!s) {
        orv::message(kOpenFailed, own.c_str());
        return true;
    }
    g_log = std::move(*s);
    orv::message(kReadingOwn, device.c_str(), own.c_str());
    return true;
}

jint open_syslog() {
    // A second open replaces the first: its journal or socket is closed and
    // the socket's file removed, so that the same path can be bound again.
    orv::journal::close(g_journal);
    orv::logdev::close(g_log);
    if (orv::journal::running()) {
        std::string why;
        if (orv::journal::open(g_journal, &why)) {
            orv::message("%s", kReadingJournal);
            return 0;
        }
        orv::message(kJournalFailed, why.c_str());
    }
    std::string path = orv::rooted(sLogName);
    orv::logdev::OpenError error;
    std::optional<orv::logdev::LogSocket> s = orv::logdev::open(path, &error);
    if (!s) {
        if (error != orv::logdev::OpenError::bind) return -1;
        if (open_own_socket(path)) return g_log.fd >= 0 ? 0 : -1;
        orv::message(kOpenFailed, path.c_str());
        return -1;
    }
    g_log = std::move(*s);
    orv::message(kReadingSocket, path.c_str());
    return 0;
}

// The next message from the open source: its text (in storage or in
// buffer) and the priority word it leaves. False when reading failed.
bool next_message(std::string &storage, char *buffer, std::size_t capacity, std::string_view &text) {
    if (g_journal.state != nullptr) {
        orv::journal::Fields fields;
        if (!orv::journal::next(g_journal, fields)) return false;
        g_priority = orv::journal::priority_word(fields, g_priority);
        storage = orv::journal::text(fields);
        text = storage;
        return true;
    }
    long n = orv::logdev::receive(g_log.fd, buffer, capacity);
    if (n < 0) return false;
    orv::logdev::Message m = orv::logdev::parse(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (m.priority) g_priority = *m.priority;
    text = m.text;
    return true;
}

// The event object's callbacks, looked up once per class.
constexpr orv::jni::MethodCache::Method kCallbacks[] = {
    {"setFacility", "(I)V"}, {"setPriority", "(I)V"}, {"setText", orv::event::kStringSetter}};
orv::jni::MethodCache callbacks(kCallbacks);

jint read_syslog(JNIEnv *env, jobject event) {
    if (event == nullptr) return -1;
    char buffer[orv::logdev::kPriorityMax + orv::logdev::kTextMax];
    std::string storage;
    std::string_view message;
    if (!next_message(storage, buffer, sizeof buffer, message)) return -1;

    orv::jni::Local<jclass> cls(env, env->GetObjectClass(event));
    jmethodID ids[std::size(kCallbacks)];
    if (!callbacks.find(env, cls.get(), ids)) {
        orv::message("%s", kNoMethod);
        return -1;
    }
    auto [set_facility, set_priority, set_text] = ids;
    orv::jni::Local<jstring> text(env, orv::event::new_string(env, message));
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
