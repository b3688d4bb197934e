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
//
// The event monitor restarts by calling openSyslog again while its reader
// thread blocks in readSyslog, so open and read are safe together: a reopen
// wakes the blocked reader, waits until no reader uses the old source, ends
// it (its journalctl with it, so that there is one at any time), opens the
// new one, and the woken reader goes on there. A read that begins during an
// open waits for it. No source is freed while a reader uses it.
#include <jni.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <new>
#include <string>

#include "jni/event_jni.hpp"
#include "jni/jni_util.hpp"
#include "orvadm/events.h"
#include "platform/journal.hpp"
#include "platform/log_device.hpp"
#include "platform/message.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "platform/wake.hpp"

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

// One opened source: the journal or a bound log socket, and the wake-up
// that a reopen raises to take a blocked reader off it.
struct Source {
    orv::journal::Reader journal;
    orv::logdev::LogSocket log;
    int wake = orv::make_wake();
    int users = 0;  // readers holding it, under Module::mutex
    std::mutex io;  // one read at a time
    Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    ~Source() {
        orv::journal::close(journal);
        orv::logdev::close(log);
        if (wake >= 0) ::close(wake);
    }
};

// Module state, kept for the life of the process (never destroyed, so no
// static destructor runs while a reader thread may still use it): the open
// source, whether an open is under way, and the priority word of the last
// message that carried one.
struct Module {
    std::mutex mutex;
    std::condition_variable changed;  // source, opening or a Source's users
    Source *source = nullptr;
    bool opening = false;
    std::atomic<int> priority{0};
};

Module &module() {
    static Module *m = new Module;
    return *m;
}

// Binds the library's own socket when a live logger owns the log device and
// the installation has the socket's directory.
bool open_own_socket(Source &source, const std::string &device) {
    std::string own = orv::rooted(orv::paths::kOwnLogSocket);
    struct stat st;
    if (!orv::logdev::owned(device) || ::stat(own.substr(0, own.rfind('/')).c_str(), &st) != 0) return false;
    std::optional<orv::logdev::LogSocket> s = orv::logdev::open(own, nullptr);
    if (!s) {
        orv::message(kOpenFailed, own.c_str());
        return true;
    }
    source.log = std::move(*s);
    orv::message(kReadingOwn, device.c_str(), own.c_str());
    return true;
}

// Opens the source of this node into source; 0 or -1 as openSyslog answers.
jint open_source(Source &source) {
    if (source.wake < 0) return -1;
    if (orv::journal::running()) {
        std::string why;
        if (orv::journal::open(source.journal, &why)) {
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
        if (open_own_socket(source, path)) return source.log.fd >= 0 ? 0 : -1;
        orv::message(kOpenFailed, path.c_str());
        return -1;
    }
    source.log = std::move(*s);
    orv::message(kReadingSocket, path.c_str());
    return 0;
}

// Ends an open under way, publishing its source (or none) to the readers.
class OpenTurn {
public:
    explicit OpenTurn(Module &m) : m_(m) {}
    OpenTurn(const OpenTurn &) = delete;
    OpenTurn &operator=(const OpenTurn &) = delete;
    ~OpenTurn() {
        std::lock_guard<std::mutex> lock(m_.mutex);
        m_.source = opened_;
        m_.opening = false;
        m_.changed.notify_all();
    }
    void publish(Source *s) { opened_ = s; }

private:
    Module &m_;
    Source *opened_ = nullptr;
};

jint open_syslog() {
    // A second open replaces the first: its journal or socket is closed, and
    // the socket's file removed, before the new one is opened, so that the
    // same path can be bound again.
    Module &m = module();
    Source *old;
    {
        std::unique_lock<std::mutex> lock(m.mutex);
        m.changed.wait(lock, [&] { return !m.opening; });
        m.opening = true;
        old = m.source;
        m.source = nullptr;
    }
    OpenTurn turn(m);
    if (old != nullptr) {
        orv::raise_wake(old->wake);
        std::unique_lock<std::mutex> lock(m.mutex);
        m.changed.wait(lock, [&] { return old->users == 0; });
        lock.unlock();
        delete old;
    }
    auto *source = new Source;
    jint rc;
    try {
        rc = open_source(*source);
    } catch (...) {
        delete source;
        throw;
    }
    if (rc != 0) {
        delete source;
        return rc;
    }
    turn.publish(source);
    return 0;
}

// A reader's hold on the open source: taken when no open is under way,
// given back (and a waiting open told) at the end of its scope.
class Use {
public:
    explicit Use(Module &m) : m_(m) {
        std::unique_lock<std::mutex> lock(m_.mutex);
        m_.changed.wait(lock, [&] { return !m_.opening; });
        source_ = m_.source;
        if (source_ != nullptr) ++source_->users;
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    ~Use() {
        if (source_ == nullptr) return;
        std::lock_guard<std::mutex> lock(m_.mutex);
        --source_->users;
        m_.changed.notify_all();
    }
    Source *get() const { return source_; }

private:
    Module &m_;
    Source *source_;
};

enum class Read { message, woken, failed };

// The next message from the source: its text (in storage or in buffer), and
// the priority word it leaves in module state.
Read next_from(Source &source, std::string &storage, char *buffer, std::size_t capacity, std::string_view &text) {
    std::lock_guard<std::mutex> io(source.io);
    std::atomic<int> &priority = module().priority;
    if (source.journal.state != nullptr) {
        orv::journal::Fields fields;
        orv::journal::Next r = orv::journal::next(source.journal, fields, source.wake);
        if (r != orv::journal::Next::entry) return r == orv::journal::Next::woken ? Read::woken : Read::failed;
        priority = orv::journal::priority_word(fields, priority);
        storage = orv::journal::text(fields);
        text = storage;
        return Read::message;
    }
    orv::Ready ready = orv::wait_readable(source.log.fd, source.wake);
    if (ready != orv::Ready::data) return ready == orv::Ready::woken ? Read::woken : Read::failed;
    long n = orv::logdev::receive(source.log.fd, buffer, capacity);
    if (n < 0) return Read::failed;
    orv::logdev::Message m = orv::logdev::parse(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (m.priority) priority = *m.priority;
    text = m.text;
    return Read::message;
}

// The next message from the open source, going on to the new source when a
// reopen replaces the one being read. False when reading failed or no
// source is open.
bool next_message(std::string &storage, char *buffer, std::size_t capacity, std::string_view &text) {
    for (;;) {
        Use use(module());
        if (use.get() == nullptr) return false;
        Read r = next_from(*use.get(), storage, buffer, capacity, text);
        if (r != Read::woken) return r == Read::message;
    }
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
    int priority = module().priority;
    env->CallVoidMethod(event, set_facility, orv::logdev::facility_class(priority));
    if (orv::jni::failed(env)) return -1;
    env->CallVoidMethod(event, set_priority, orv::logdev::priority_class(priority));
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
