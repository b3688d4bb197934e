package com.quoin.orv.test.bridge;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.quoin.orv.test.TestEnv;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The missing-callback paths: ORVResource variants that lack callbacks,
 * each loaded by a class loader of its own with its own copy of the test
 * bridge (a library binds to one class loader only).
 */
class MissingCallbackTest {
    private static Object bare;
    private static Object partial;

    private static Object load(String variant) throws Exception {
        Path copy = Files.createTempFile("orvadm-bridge-" + variant, ".so");
        Files.copy(Path.of(System.getProperty("orvadm.testbridge")), copy, StandardCopyOption.REPLACE_EXISTING);
        System.setProperty("orvadm.alt.library", copy.toString());
        URL dir = Path.of(TestEnv.buildDir(), "java", "alt-" + variant).toUri().toURL();
        ClassLoader loader = new URLClassLoader(new URL[] {dir}, ClassLoader.getPlatformClassLoader());
        Class<?> cls = Class.forName("com.quoin.orv.admin.server.util.ORVResource", true, loader);
        return cls.getConstructor().newInstance();
    }

    @BeforeAll
    static void loadVariants() throws Exception {
        bare = load("bare");
        partial = load("partial");
    }

    private static int call(Object r, String method, int type, String name) {
        try {
            Method m = r.getClass().getMethod(method, int.class, String.class);
            return (Integer) m.invoke(r, type, name);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException(e);
        }
    }

    private static int isChild(Object r, String child) {
        try {
            Method m = r.getClass().getMethod("isChildResource", int.class, String.class, int.class, String.class);
            return (Integer) m.invoke(r, 6, "lh1", 3, child);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException(e);
        }
    }

    @SuppressWarnings("unchecked")
    private static List<String> calls(Object r) {
        try {
            return (List<String>) r.getClass().getField("calls").get(r);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException(e);
        }
    }

    @Test
    void eachQueryNamesItsMissingCallbackAndAnswersZero() {
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, call(bare, "getResourceState", 5, "up"));
            assertEquals(0, call(bare, "getResourceProperty", 5, "props"));
            assertEquals(0, call(bare, "getChildTypes", 5, "two"));
            assertEquals(0, call(bare, "getChildResources", 5, "default"));
            assertEquals(0, call(bare, "getPrimaries", 5, "cur"));
            assertEquals(0, call(bare, "getPossiblyMastered", 5, "default"));
            assertEquals(0, call(bare, "getAffiliates", 5, "default"));
            assertEquals(0, isChild(bare, "yes"));
        });
        assertEquals(String.join("",
                "ORV:: ORVResourceImp: Error getting setState method.\n",
                "ORV:: ORVResourceImp: Error getting setProperty method.\n",
                "ORV:: ORVResourceImp: Error getting addToFactoryTable method.\n",
                "ORV:: ORVResourceImp: Error getting createChildResource method.\n",
                "ORV:: ORVResourceImp: Error getting addPrimary method.\n",
                "ORV:: ORVResourceImp: Error getting addPossMastered method.\n",
                "ORV:: ORVResourceImp: Error getting addAffiliate method.\n",
                "ORV:: ORVResourceImp: Error getting createChildResource method.\n"), out);
    }

    @Test
    void aMissingSecondCallbackStopsAfterTheFirstPartWasReported() {
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, call(partial, "getResourceProperty", 5, "props"));
            assertEquals(0, call(partial, "getPrimaries", 5, "cur"));
        });
        assertEquals(String.join("",
                "ORV:: ORVResourceImp: Error getting setProperty method.\n",
                "SCRIPT: current primary asked for cur\n",
                "ORV:: ORVResourceImp: Error getting setCurrentPrimary method.\n"), out);
        assertEquals(List.of("addPrimary(5|node1)", "addPrimary(6|lh1)"), calls(partial),
                "no property is sent before both setProperty forms are found");
    }

    @Test
    void aCallbackFoundIsKeptAndAMissingOneLookedForAtEveryCall() {
        // The partial class has addPrimary but not setCurrentPrimary: the
        // first is kept for it, the second missed again in every round.
        calls(partial).clear();
        try {
            String out = TestEnv.captureStdout(() -> {
                for (int round = 0; round < 2; round++) {
                    assertEquals(0, call(bare, "getResourceState", 5, "up"));
                    assertEquals(0, call(partial, "getPrimaries", 5, "cur"));
                }
            });
            String round = "ORV:: ORVResourceImp: Error getting setState method.\n"
                    + "SCRIPT: current primary asked for cur\n"
                    + "ORV:: ORVResourceImp: Error getting setCurrentPrimary method.\n";
            assertEquals(round + round, out);
            assertEquals(List.of("addPrimary(5|node1)", "addPrimary(6|lh1)", "addPrimary(5|node1)",
                    "addPrimary(6|lh1)"), calls(partial));
        } finally {
            calls(partial).clear();
        }
    }
}
