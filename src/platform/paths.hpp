// Every fixed path and command of the cluster installation that the library
// opens, tests, binds or runs, in one place. Each is resolved through
// orv::rooted() at the moment it is used, so a whole simulated cluster can
// live under ORVADM_ROOT.
#pragma once

namespace orv::paths {

// Configuration files.
inline constexpr const char *kConfDir = "/etc/opt/QTRXcluster/conf/";
inline constexpr const char *kClusterNameFile = "/etc/opt/QTRXcluster/conf/default_clustername";
inline constexpr const char *kClusterCdbFormat = "/etc/opt/QTRXcluster/conf/%s.cdb";
inline constexpr const char *kCcdDatabase = "/etc/opt/QTRXcluster/conf/ccd.database";
inline constexpr const char *kAfgConfig = "/etc/afgconfig";
inline constexpr const char *kVlkConfig = "/etc/vlk.config";
inline constexpr const char *kHadsconfSap = "/etc/opt/QTRXdssap/hadsconf";
inline constexpr const char *kHadsconfLdap = "/etc/opt/QTRXdsnsl/hadsconf";
inline constexpr const char *kHadsconfLotus = "/etc/opt/QTRXdslts/hadsconf";
inline constexpr const char *kHadsconfTivoli = "/etc/opt/QTRXdstiv/hadsconf";
inline constexpr const char *kNfsStatusDir = "/var/opt/QTRXcluster/fm/fmstatus/nfs/";
inline constexpr const char *kEventMap = "/opt/QTRXcluster/orvadm/lib/eventmap.dat";

// Devices and the temporary directory.
inline constexpr const char *kLogDevice = "/dev/log";
// The library's own log socket, for a node whose system logger owns the log
// device and writes no journal: the logger forwards to it. Used only when
// its directory exists.
inline constexpr const char *kOwnLogSocket = "/var/opt/QTRXcluster/orvadm/log";
// The socket of a running systemd-journald, and its reader (found on PATH).
inline constexpr const char *kJournalSocket = "/run/systemd/journal/socket";
inline constexpr const char *kJournalctl = "journalctl";
inline constexpr const char *kTmpDir = "/tmp";

// Status commands of the cluster framework.
inline constexpr const char *kMembview = "/opt/QTRXcluster/bin/membview";
inline constexpr const char *kWaitcap = "/opt/QTRXcluster/bin/waitcap";
inline constexpr const char *kLinkscan = "/opt/QTRXvlk/bin/linkscan";
inline constexpr const char *kAfgstat = "/opt/QTRXafg/bin/afgstat";
inline constexpr const char *kInstquery = "/opt/QTRXcluster/bin/instquery";
inline constexpr const char *kProcwatch = "/opt/QTRXcluster/bin/procwatch";
inline constexpr const char *kPgauge = "/opt/QTRXcluster/bin/pgauge";
inline constexpr const char *kPgauge1 = "/opt/QTRXcluster/bin/pgauge1";
inline constexpr const char *kPgauge2 = "/opt/QTRXcluster/bin/pgauge2";
inline constexpr const char *kPgauge3 = "/opt/QTRXcluster/bin/pgauge3";

// Remote shell and copy, by the paths the command lines name.
inline constexpr const char *kUsrBinRsh = "/usr/bin/rsh";
inline constexpr const char *kBinRsh = "/bin/rsh";
inline constexpr const char *kRsh = "rsh";  // found on PATH, as the command lines name it
inline constexpr const char *kRcp = "rcp";

}  // namespace orv::paths
