package com.quoin.orv.console.render;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.admin.server.util.OrvadmLibrary;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.ResourceNames;
import com.quoin.orv.console.walk.WalkedTree;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Map;

/**
 * The walked tree as one JSON document, for scripts:
 *
 * <pre>
 * {"library": PATH, "installationRoot": DIR or null, "resources": N,
 *  "tree": RESOURCE}
 * </pre>
 *
 * where each RESOURCE holds {@code type}, {@code typeName}, {@code name},
 * {@code label}, and then one member per query that was asked and answered:
 * {@code confirmedChild} (the parent's is-child answer), {@code state}
 * ({@code code}, {@code name}, {@code text}), {@code properties} ({@code id},
 * {@code name}, {@code value}), {@code namedProperties} ({@code name},
 * {@code description}, {@code value}), {@code primaries},
 * {@code currentPrimary} (null when none was set), {@code possiblyMastered},
 * {@code affiliates} (each {@code type}, {@code typeName}, {@code name}),
 * {@code childTypes} ({@code type}, {@code typeName}) and {@code children}
 * (the resources walked below it). A query that was asked and failed has no
 * member of its own; its name is listed in {@code failedQueries}. A
 * resource reached a second time has {@code "repeat": true} and no
 * {@code children}. A member is absent when its query was not asked.
 */
public final class JsonTree {
    static final String ROOT_VARIABLE = "ORVADM_ROOT";

    private JsonTree() {}

    /** The JSON name of each query, as listed in failedQueries. */
    static String queryName(Query q) {
        return switch (q) {
            case STATE -> "state";
            case PROPERTIES -> "properties";
            case CHILD_TYPES -> "childTypes";
            case CHILDREN -> "children";
            case PRIMARIES -> "primaries";
            case POSSIBLY_MASTERED -> "possiblyMastered";
            case AFFILIATES -> "affiliates";
            case IS_CHILD -> "isChild";
        };
    }

    /** Writes the tree as one JSON document to standard output or the file; the result is the exit status. */
    public static int print(WalkedTree tree, String file, PrintStream out) {
        StringBuilder text = new StringBuilder();
        write(tree, new JsonWriter(text, "  "));
        text.append('\n');
        return OutputFile.write("tree", file, text.toString().getBytes(StandardCharsets.US_ASCII), out);
    }

    public static void write(WalkedTree tree, JsonWriter w) {
        String root = System.getenv(ROOT_VARIABLE);
        w.beginObject()
                .member("library", OrvadmLibrary.path())
                .member("installationRoot", root == null || root.isEmpty() ? null : root)
                .member("resources", tree.resources())
                .name("tree");
        resource(tree.root(), w);
        w.endObject();
    }

    private static void resource(WalkedTree.Entry e, JsonWriter w) {
        Ref ref = e.ref();
        ORVResource r = e.visit().resource();
        w.beginObject()
                .member("type", ref.type())
                .member("typeName", ResourceNames.type(ref.type()))
                .member("name", ref.name())
                .member("label", ref.label());
        if (e.visit().result(Query.IS_CHILD) != null) w.member("confirmedChild", e.answered(Query.IS_CHILD));
        if (e.repeat()) w.member("repeat", true);
        if (e.answered(Query.STATE)) {
            w.name("state").beginObject()
                    .member("code", r.stateCode)
                    .member("name", ResourceNames.state(r.stateCode))
                    .member("text", r.stateText)
                    .endObject();
        }
        if (e.answered(Query.PROPERTIES)) {
            w.name("properties").beginArray();
            for (Map.Entry<Integer, String> p : r.properties.entrySet()) {
                w.beginObject()
                        .member("id", p.getKey())
                        .member("name", ResourceNames.property(p.getKey()))
                        .member("value", p.getValue())
                        .endObject();
            }
            w.endArray();
            w.name("namedProperties").beginArray();
            for (String[] p : r.namedProperties) {
                w.beginObject().member("name", p[0]).member("description", p[1]).member("value", p[2]).endObject();
            }
            w.endArray();
        }
        if (e.answered(Query.PRIMARIES)) {
            refs(w, "primaries", r.primaries);
            w.name("currentPrimary");
            if (r.currentPrimary == null) w.nullValue();
            else ref(w, r.currentPrimary);
        }
        if (e.answered(Query.POSSIBLY_MASTERED)) refs(w, "possiblyMastered", r.possMastered);
        if (e.answered(Query.AFFILIATES)) refs(w, "affiliates", r.affiliates);
        if (e.answered(Query.CHILD_TYPES)) {
            w.name("childTypes").beginArray();
            for (int t : r.childTypes) w.beginObject().member("type", t).member("typeName", ResourceNames.type(t)).endObject();
            w.endArray();
        }
        w.name("failedQueries").beginArray();
        for (Query q : Query.values()) {
            // The is-child answer is a yes or no, shown as confirmedChild.
            if (q != Query.IS_CHILD && e.failed(q)) w.value(queryName(q));
        }
        w.endArray();
        if (e.answered(Query.CHILDREN)) {
            w.name("children").beginArray();
            for (WalkedTree.Entry c : e.children()) resource(c, w);
            w.endArray();
        }
        w.endObject();
    }

    private static void refs(JsonWriter w, String name, List<Ref> refs) {
        w.name(name).beginArray();
        for (Ref r : refs) ref(w, r);
        w.endArray();
    }

    private static void ref(JsonWriter w, Ref r) {
        w.beginObject().member("type", r.type()).member("typeName", ResourceNames.type(r.type()))
                .member("name", r.name()).endObject();
    }
}
