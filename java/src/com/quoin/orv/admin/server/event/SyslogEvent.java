package com.quoin.orv.admin.server.event;

import com.quoin.orv.admin.server.util.CallRecorder;
import java.util.List;

/** One log message and, once decoded, the cluster event it reports. */
public class SyslogEvent {
    private final CallRecorder recorder = new CallRecorder();

    public int facility;
    public int priority;
    public String text;
    public String resourceName;
    public String syslogResourceType;
    public int syslogMessageNum;
    public String description;
    public String currentMaster;
    public String dataServiceType;
    public String dataServiceSpecific;
    public String misc;

    public List<String> calls() { return recorder.calls(); }
    public void clearCalls() { recorder.clear(); }

    public void setFacility(int v) { recorder.record("setFacility", v); facility = v; }
    public void setPriority(int v) { recorder.record("setPriority", v); priority = v; }
    public void setText(String v) { recorder.record("setText", v); text = v; }
    public void setResourceName(String v) { recorder.record("setResourceName", v); resourceName = v; }
    public void setSyslogResourceType(String v) { recorder.record("setSyslogResourceType", v); syslogResourceType = v; }
    public void setSyslogMessageNum(int v) { recorder.record("setSyslogMessageNum", v); syslogMessageNum = v; }
    public void setDescription(String v) { recorder.record("setDescription", v); description = v; }
    public void setCurrentMaster(String v) { recorder.record("setCurrentMaster", v); currentMaster = v; }
    public void setDataServiceType(String v) { recorder.record("setDataServiceType", v); dataServiceType = v; }
    public void setDataServiceSpecific(String v) { recorder.record("setDataServiceSpecific", v); dataServiceSpecific = v; }
    public void setMisc(String v) { recorder.record("setMisc", v); misc = v; }
}
