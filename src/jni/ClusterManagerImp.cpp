// The cluster manager entry: getClusterResource blocks until this node is a
// cluster member, then reports the cluster's name as the root resource.
#include <jni.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/cnode.hpp"
#include "jni/cluster_manager.hpp"
#include "jni/jni_util.hpp"
#include "orvadm/cnode.h"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"

namespace orv::cluster_manager {

bool has_joined() {
    // Read every attempt, so a node configured while the server waits is
    // found at the next one.
    std::optional<std::string> local = cnode::local_node_name();
    if (!local) return false;
    std::optional<int> id = config::node_id(Cdb::cluster(), *local);
    if (!id) return false;
    return cnode::framework_responds() && cnode::membership(*local, *id) == ORVADM_MEMBER;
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

orv::jni::Callback create_resource_cb(kModule, "createResource", "(ILjava/lang/String;)V");

jint report_cluster(JNIEnv *env, jobject self, jint type) {
    namespace cm = orv::cluster_manager;
    jclass cls = env->GetObjectClass(self);
    orv::jni::Local<jclass> cls_ref(env, cls);
    cm::wait_until_joined(cm::has_joined, cm::sleep_seconds);

    std::optional<std::string> cluster = orv::config::local_cluster_name();
    if (!cluster) return 0;

    jmethodID create = create_resource_cb.find(env, cls);
    if (create == nullptr) return 0;
    orv::jni::Local<jstring> jname(env, orv::jni::new_string(env, cluster->c_str()));
    if (!jname) return 0;
    env->CallVoidMethod(self, create, type, jname.get());
    return orv::jni::failed(env) ? 0 : 1;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_orvadm_ClusterManager_getClusterResource(JNIEnv *env,
                                                                                                           jobject self,
                                                                                                           jint type) {
    return orv::jni::guarded(kModule, [&] { return report_cluster(env, self, type); });
}
