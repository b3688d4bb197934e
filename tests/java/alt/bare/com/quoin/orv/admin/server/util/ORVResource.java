package com.quoin.orv.admin.server.util;

/** A resource class with the native methods and none of the callbacks. */
public class ORVResource {
    static {
        System.load(System.getProperty("orvadm.alt.library"));
    }

    public native int getResourceState(int type, String name);
    public native int getResourceProperty(int type, String name);
    public native int getChildTypes(int type, String name);
    public native int getChildResources(int type, String name);
    public native int getPrimaries(int type, String name);
    public native int getPossiblyMastered(int type, String name);
    public native int getAffiliates(int type, String name);
    public native int isChildResource(int parentType, String parentName, int childType, String childName);
}
