package com.quoin.orv.admin.server.event;

import com.quoin.orv.admin.server.util.OrvadmLibrary;

/**
 * The event monitor's access to the system log: attach to the log device,
 * read one message at a time, and decode cluster messages against the
 * event map.
 */
public class SyslogManager {
    static {
        OrvadmLibrary.load();
    }

    public native int openSyslog();
    public native int readSyslog(SyslogEvent event);
    public native int initSyslogRE();
    public native int freeSyslogRE();
    public native int decodeSyslog(String text, SyslogEvent event);
}
