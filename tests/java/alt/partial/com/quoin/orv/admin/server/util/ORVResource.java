package com.quoin.orv.admin.server.util;

import java.util.ArrayList;
import java.util.List;

/**
 * A resource class with some callbacks: the identified setProperty but not
 * the named one, addPrimary but not setCurrentPrimary.
 */
public class ORVResource {
    static {
        System.load(System.getProperty("orvadm.alt.library"));
    }

    public final List<String> calls = new ArrayList<>();

    public native int getResourceState(int type, String name);
    public native int getResourceProperty(int type, String name);
    public native int getChildTypes(int type, String name);
    public native int getChildResources(int type, String name);
    public native int getPrimaries(int type, String name);
    public native int getPossiblyMastered(int type, String name);
    public native int getAffiliates(int type, String name);
    public native int isChildResource(int parentType, String parentName, int childType, String childName);

    public void setProperty(int id, String value) { calls.add("setProperty(" + id + "|" + value + ")"); }
    public void addPrimary(int type, String name) { calls.add("addPrimary(" + type + "|" + name + ")"); }
}
