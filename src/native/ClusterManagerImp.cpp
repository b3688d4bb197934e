// The cluster manager entry: getClusterResource blocks until this node is a
// cluster member, then reports the cluster's name as the root resource.
#include <jni.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "native/cluster_manager.hpp"
#include "native/cnode.hpp"
#include "native/jni_util.hpp"
#include "orvadm/cnode.h"
#include "orvadm/config.h"
#include "util/cdb_ref.hpp"

namespace orv::cluster_manager {

bool has_joined() {
    // Read every attempt, so a node configured while the server waits is
    // found at the next one.
    std::optional<std::string> local = cnode::local_node_name();
    if (!local) return false;
    Cdb cdb = Cdb::cluster();
    if (!cdb) return false;
    int id = GetNodeID(cdb.get(), local->c_str());
    if (id == -1) return false;
    int status = ORVADM_NOT_MEMBER;
    return GetClusterNodeState() != 0 && GetNodeStatus(local->c_str(), id, &status) != 0 &&
           status == ORVADM_MEMBER;
}

void wait_until_joined(const std::function<bool()> &attempt, const std::function<void(unsigned)> &pause) {
    while (!attempt()) pause(kRecheckSeconds);
}

void sleep_seconds(unsigned seconds) {
    // sleep_for resumes after a signal until the whole time has passed.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace orv::cluster_manager

namespace {

constexpr const char *kModule = "ClusterManagerImp";

jint report_cluster(JNIEnv *env, jobject self, jint type) {
    namespace cm = orv::cluster_manager;
    jclass cls = env->GetObjectClass(self);
    orv::jni::Local<jclass> cls_ref(env, cls);
    cm::wait_until_joined(cm::has_joined, cm::sleep_seconds);

    char *name = get_local_cluster_name();
    if (name == nullptr) return 0;
    std::string cluster(name);
    std::free(name);

    jmethodID create = orv::jni::method(env, cls, kModule, "createResource", "(ILjava/lang/String;)V");
    if (create == nullptr) return 0;
    orv::jni::Local<jstring> jname(env, orv::jni::new_string(env, cluster.c_str()));
    if (!jname) return 0;
    env->CallVoidMethod(self, create, type, jname.get());
    return orv::jni::failed(env) ? 0 : 1;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_orvadm_ClusterManager_getClusterResource(
    JNIEnv *env, jobject self, jint type) {
    return orv::jni::guarded(kModule, [&] { return report_cluster(env, self, type); });
}
