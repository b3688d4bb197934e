package com.quoin.orv.console.serve;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import com.quoin.orv.console.event.EventText;

/**
 * The log reader of serve: loads the event map, opens the log source the
 * library chooses, and counts each message it decodes by message id and
 * priority. Without a map or a source it counts nothing (serve goes on).
 */
public final class EventCounter {
    private EventCounter() {}

    public static void start(SharedWalk walks) {
        SyslogManager manager = new SyslogManager();
        if (manager.initSyslogRE() != 0) {
            System.err.println("serve: the event map cannot be read: no events are counted");
            return;
        }
        if (manager.openSyslog() != 0) {
            System.err.println("serve: the log source cannot be opened: no events are counted");
            return;
        }
        Thread reader = new Thread(() -> {
            while (true) {
                SyslogEvent message = new SyslogEvent();
                if (manager.readSyslog(message) != 0) {
                    System.err.println("serve: reading the log source failed: no more events are counted");
                    return;
                }
                SyslogEvent e = new SyslogEvent();
                if (message.text != null && manager.decodeSyslog(message.text, e) == 0)
                    walks.event(e.syslogResourceType + "." + e.syslogMessageNum, EventText.priority(message.priority));
            }
        }, "serve-events");
        reader.setDaemon(true);
        reader.start();
    }
}
