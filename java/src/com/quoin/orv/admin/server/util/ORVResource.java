package com.quoin.orv.admin.server.util;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A resource of the cluster tree, as the management server models it: its
 * native methods ask liborvadm about the resource, and the library answers
 * through the callbacks below. This reference class keeps what it is told
 * and records every callback in order.
 */
public class ORVResource {
    static {
        OrvadmLibrary.load();
    }

    /** A resource reported back by the library: its type code, name and label. */
    public record Ref(int type, String name, String label) {}

    private final int type;
    private final String name;
    private final CallRecorder recorder = new CallRecorder();

    public int stateCode;
    public String stateText;
    public final Map<Integer, String> properties = new LinkedHashMap<>();
    public final List<String[]> namedProperties = new ArrayList<>();
    public final List<Integer> childTypes = new ArrayList<>();
    public final List<Ref> children = new ArrayList<>();
    public final List<Ref> primaries = new ArrayList<>();
    public Ref currentPrimary;
    public final List<Ref> possMastered = new ArrayList<>();
    public final List<Ref> affiliates = new ArrayList<>();

    public ORVResource(int type, String name) {
        this.type = type;
        this.name = name;
    }

    public int type() { return type; }
    public String name() { return name; }
    public List<String> calls() { return recorder.calls(); }
    public void clearCalls() { recorder.clear(); }

    // Queries of this resource.
    public int queryState() { return getResourceState(type, name); }
    public int queryProperties() { return getResourceProperty(type, name); }
    public int queryChildTypes() { return getChildTypes(type, name); }
    public int queryChildren() { return getChildResources(type, name); }
    public int queryPrimaries() { return getPrimaries(type, name); }
    public int queryPossiblyMastered() { return getPossiblyMastered(type, name); }
    public int queryAffiliates() { return getAffiliates(type, name); }
    public int queryIsChild(int childType, String childName) {
        return isChildResource(type, name, childType, childName);
    }

    // Native methods, bound by their JNI export names.
    public native int getResourceState(int type, String name);
    public native int getResourceProperty(int type, String name);
    public native int getChildTypes(int type, String name);
    public native int getChildResources(int type, String name);
    public native int getPrimaries(int type, String name);
    public native int getPossiblyMastered(int type, String name);
    public native int getAffiliates(int type, String name);
    public native int isChildResource(int parentType, String parentName, int childType, String childName);

    // Callbacks made by the library.
    public void setState(int code, String text) {
        recorder.record("setState", code, text);
        stateCode = code;
        stateText = text;
    }

    public void setProperty(int id, String value) {
        recorder.record("setProperty", id, value);
        properties.put(id, value);
    }

    public void setProperty(String propName, String description, String value) {
        recorder.record("setProperty", propName, description, value);
        namedProperties.add(new String[] {propName, description, value});
    }

    public void addToFactoryTable(int count, int[] types) {
        recorder.record("addToFactoryTable", count, types);
        for (int i = 0; i < count && i < types.length; i++) childTypes.add(types[i]);
    }

    public void createChildResource(int childType, String childName, String label) {
        recorder.record("createChildResource", childType, childName, label);
        children.add(new Ref(childType, childName, label));
    }

    public void addPrimary(int primaryType, String primaryName) {
        recorder.record("addPrimary", primaryType, primaryName);
        primaries.add(new Ref(primaryType, primaryName, primaryName));
    }

    public void setCurrentPrimary(int primaryType, String primaryName) {
        recorder.record("setCurrentPrimary", primaryType, primaryName);
        currentPrimary = new Ref(primaryType, primaryName, primaryName);
    }

    public void addPossMastered(int masteredType, String masteredName) {
        recorder.record("addPossMastered", masteredType, masteredName);
        possMastered.add(new Ref(masteredType, masteredName, masteredName));
    }

    public void addAffiliate(int affiliateType, String affiliateName) {
        recorder.record("addAffiliate", affiliateType, affiliateName);
        affiliates.add(new Ref(affiliateType, affiliateName, affiliateName));
    }
}
