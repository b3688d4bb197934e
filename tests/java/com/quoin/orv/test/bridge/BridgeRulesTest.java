package com.quoin.orv.test.bridge;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.test.TestEnv;
import java.util.List;
import java.util.function.IntSupplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The bridge's rules, driven through the real JNI entry points over the test
 * bridge's scripted providers: the resource name picks what the provider
 * answers (fail, null, a list of some shape, ...).
 */
class BridgeRulesTest {
    private static ORVResource res(int type, String name) {
        return new ORVResource(type, name);
    }

    @Test
    void stateIsReportedOnceAndANullTextAsEmpty() {
        ORVResource r = res(5, "up");
        assertEquals(1, r.queryState());
        assertEquals(List.of("setState(1|Up)"), r.calls());
        ORVResource n = res(5, "nulltext");
        assertEquals(1, n.queryState());
        assertEquals(List.of("setState(6|)"), n.calls());
    }

    @Test
    void failingProvidersPrintTheirMessageAndAnswerZero() {
        ORVResource r = res(7, "fail");
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, r.queryState());
            assertEquals(0, r.queryProperties());
            assertEquals(0, r.queryChildTypes());
            assertEquals(0, r.queryChildren());
            assertEquals(0, r.queryPrimaries());
            assertEquals(0, r.queryPossiblyMastered());
            assertEquals(0, r.queryAffiliates());
        });
        assertEquals(String.join("",
                "ORV:: ORVResourceImp: Error getting state for resource type 7 name fail.\n",
                "ORV:: ORVResourceImp: Error getting properties for resource type 7 name fail.\n",
                "ORV:: ORVResourceImp: Error getting child resource types for resource type 7 name fail.\n",
                "ORV:: ORVResourceImp: Error getting child resources for resource type 7 name fail.\n",
                "ORV:: ORVResourceImp: Error getting primaries for resource type 7 name fail.\n",
                "ORV:: ORVResourceImp: Error getting possibly mastered resources for resource type 7 name fail.\n",
                "ORV:: ORVResourceImp: Error getting resources affiliated with resource type 7 name fail.\n"), out);
        assertEquals(List.of(), r.calls());
    }

    @Test
    void nullListsSucceedWithoutCallbacks() {
        ORVResource r = res(6, "null");
        assertEquals(1, r.queryProperties());
        assertEquals(1, r.queryChildren());
        assertEquals(1, r.queryPossiblyMastered());
        assertEquals(1, r.queryAffiliates());
        String out = TestEnv.captureStdout(() -> assertEquals(1, r.queryPrimaries()));
        assertEquals("", out, "an absent primaries list skips the current primary");
        assertEquals(List.of(), r.calls());
    }

    @Test
    void propertiesGoByIdOrByNameWithNullsAsEmptyStrings() {
        ORVResource r = res(2, "props");
        assertEquals(1, r.queryProperties());
        assertEquals(List.of("setProperty(3|SCI)", "setProperty(||v)", "setProperty(3|)",
                "setProperty(n|d|x)", "setProperty(neg|negative id|y)"), r.calls());
    }

    @Test
    void childTypesReportTheCountAndArray() {
        ORVResource r = res(1, "two");
        assertEquals(1, r.queryChildTypes());
        assertEquals(List.of("addToFactoryTable(2|[1, 2])"), r.calls());

        ORVResource zero = res(1, "zero");
        assertEquals(0, zero.queryChildTypes(), "a count of 0 answers 0");
        assertEquals(List.of(), zero.calls());

        ORVResource over = res(1, "over");
        assertEquals(1, over.queryChildTypes());
        assertEquals(List.of("addToFactoryTable(20|[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20])"),
                over.calls(), "never more than the 20 entries of the array");
    }

    @Test
    void childrenUseTheOtherStringWhenOneIsMissingAndStopAtARecordWithNeither() {
        ORVResource l = res(1, "labelonly");
        assertEquals(1, l.queryChildren());
        assertEquals(List.of("createChildResource(6|L|L)"), l.calls());
        ORVResource n = res(1, "nameonly");
        assertEquals(1, n.queryChildren());
        assertEquals(List.of("createChildResource(6|N|N)"), n.calls());
        ORVResource both = res(1, "neither");
        assertEquals(0, both.queryChildren());
        assertEquals(List.of("createChildResource(5|a|a)"), both.calls());
        ORVResource empty = res(1, "empty");
        assertEquals(1, empty.queryChildren());
        assertEquals(List.of(), empty.calls());
    }

    @Test
    void primariesThenTheCurrentPrimary() {
        ORVResource ok = res(6, "cur");
        assertEquals(1, ok.queryPrimaries());
        assertEquals(List.of("addPrimary(5|node1)", "addPrimary(6|lh1)", "setCurrentPrimary(5|node1)"), ok.calls());

        ORVResource none = res(6, "cur-null");
        assertEquals(1, none.queryPrimaries());
        assertEquals(List.of("addPrimary(5|node1)", "addPrimary(6|lh1)"), none.calls());

        ORVResource failing = res(6, "cur-fail");
        String out = TestEnv.captureStdout(() -> assertEquals(0, failing.queryPrimaries()));
        assertEquals(List.of("addPrimary(5|node1)", "addPrimary(6|lh1)"), failing.calls(),
                "the primaries already reported stand");
        assertEquals("SCRIPT: current primary asked for cur-fail\n"
                + "ORV:: ORVResourceImp: Error getting current primary for resource type 6 name cur-fail.\n", out);
    }

    @Test
    void possiblyMasteredAndAffiliatesReportEachRecord() {
        ORVResource r = res(5, "default");
        assertEquals(1, r.queryPossiblyMastered());
        assertEquals(1, r.queryAffiliates());
        assertEquals(List.of("addPossMastered(5|node1)", "addPossMastered(6|lh1)",
                "addAffiliate(5|node1)", "addAffiliate(6|lh1)"), r.calls());
    }

    @Test
    void isChildPassesTheLabelOrTheChildName() {
        ORVResource r = res(6, "lh1");
        assertEquals(1, r.queryIsChild(3, "yes"));
        assertEquals(1, r.queryIsChild(3, "nolabel"));
        String out = TestEnv.captureStdout(() -> assertEquals(0, r.queryIsChild(3, "no")));
        assertEquals("", out, "a negative is-child answer prints nothing");
        assertEquals(List.of("createChildResource(3|yes|Lbl)", "createChildResource(3|nolabel|nolabel)"), r.calls());
    }

    @Test
    void memoryRunningOutInsideAQueryAnswersZeroWithTheInternalError() {
        ORVResource r = res(5, "exhausted");
        ORVResource parent = res(6, "lh1");
        List<IntSupplier> queries = List.of(r::queryState, r::queryProperties, r::queryChildTypes, r::queryChildren,
                r::queryPrimaries, r::queryPossiblyMastered, r::queryAffiliates,
                () -> parent.queryIsChild(3, "exhausted"));
        for (IntSupplier query : queries) {
            String out = TestEnv.captureStdout(() -> assertEquals(0, query.getAsInt()));
            assertEquals("ORV:: ORVResourceImp: Internal error.\n", out);
        }
        assertEquals(List.of(), r.calls());
        assertEquals(List.of(), parent.calls());

        ORVResource cur = res(6, "cur-exhausted");
        String after = TestEnv.captureStdout(() -> assertEquals(0, cur.queryPrimaries()));
        assertEquals(List.of("addPrimary(5|node1)", "addPrimary(6|lh1)"), cur.calls(),
                "the primaries already reported stand");
        assertEquals("SCRIPT: current primary asked for cur-exhausted\n"
                + "ORV:: ORVResourceImp: Internal error.\n", after);
    }

    @ParameterizedTest
    @ValueSource(ints = {-1, 0, 9, 17, 19, 20, 1000, Integer.MIN_VALUE, Integer.MAX_VALUE})
    void typeCodesWithoutAProviderAnswerZeroWithOneLine(int type) {
        ORVResource r = res(type, "x");
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, r.queryState());
            assertEquals(0, r.queryProperties());
            assertEquals(0, r.queryChildTypes());
            assertEquals(0, r.queryChildren());
            assertEquals(0, r.queryPrimaries());
            assertEquals(0, r.queryPossiblyMastered());
            assertEquals(0, r.queryAffiliates());
            assertEquals(0, r.queryIsChild(3, "yes"));
        });
        String line = "ORV:: ORVResourceImp: No provider for resource type " + type + ".\n";
        assertEquals(line.repeat(8), out);
        assertEquals(List.of(), r.calls());
    }

    @Test
    void nullNamesAnswerZeroWithAMessage() {
        ORVResource r = res(5, null);
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, r.queryState());
            assertEquals(0, r.queryChildren());
            assertEquals(0, r.queryPrimaries());
            assertEquals(0, r.isChildResource(5, null, 3, "yes"));
            assertEquals(0, r.isChildResource(5, "p", 3, null));
        });
        assertEquals(String.join("",
                "ORV:: ORVResourceImp: Null resource name for resource type 5.\n",
                "ORV:: ORVResourceImp: Null resource name for resource type 5.\n",
                "ORV:: ORVResourceImp: Null resource name for resource type 5.\n",
                "ORV:: ORVResourceImp: Null resource name for resource type 5.\n",
                "ORV:: ORVResourceImp: Null resource name for resource type 3.\n"), out);
        assertEquals(List.of(), r.calls());
    }

    @Test
    void longListsDoNotExhaustLocalReferences() {
        // -Xcheck:jni warns when a native method holds more local references
        // than its capacity; the run fails on any such warning.
        ORVResource r = res(1, "many:3000");
        assertEquals(1, r.queryChildren());
        assertEquals(3000, r.children.size());
        assertEquals(new ORVResource.Ref(5, "r2999", "l2999"), r.children.get(2999));
        ORVResource p = res(2, "many:3000");
        assertEquals(1, p.queryProperties());
        assertEquals(3000, p.calls().size());
        assertEquals("setProperty(3|2999)", p.calls().get(2999));
    }

    @Test
    void bytesThatAreNotModifiedUtf8ReachJavaIntact() {
        ORVResource r = res(5, "bytes");
        assertEquals(1, r.queryState());
        assertEquals("\udcff\udcfeA\uD83D\uDE00", r.stateText);  // stray bytes as their escape surrogates
    }

    /** A resource whose callbacks throw after recording themselves. */
    static class Throwing extends ORVResource {
        Throwing(int type, String name) { super(type, name); }
        @Override public void createChildResource(int t, String n, String l) {
            super.createChildResource(t, n, l);
            throw new IllegalStateException("refused " + n);
        }
        @Override public void addPrimary(int t, String n) {
            super.addPrimary(t, n);
            throw new IllegalStateException("refused " + n);
        }
        @Override public void setProperty(int id, String v) {
            super.setProperty(id, v);
            throw new IllegalStateException("refused " + id);
        }
    }

    @Test
    void aThrowingCallbackStopsTheCallbacksAndReachesTheCaller() {
        Throwing t = new Throwing(1, "many:50");
        IllegalStateException e = assertThrows(IllegalStateException.class, t::queryChildren);
        assertEquals("refused r0", e.getMessage());
        assertEquals(List.of("createChildResource(5|r0|l0)"), t.calls());

        Throwing p = new Throwing(6, "cur");
        String out = TestEnv.captureStdout(() -> assertThrows(IllegalStateException.class, p::queryPrimaries));
        assertEquals(List.of("addPrimary(5|node1)"), p.calls());
        assertEquals("", out, "the current primary is not asked for after a throwing callback");

        Throwing q = new Throwing(2, "props");
        assertThrows(IllegalStateException.class, q::queryProperties);
        assertEquals(List.of("setProperty(3|SCI)"), q.calls());

        Throwing c = new Throwing(6, "lh1");
        assertThrows(IllegalStateException.class, () -> c.queryIsChild(3, "yes"));
        assertEquals(List.of("createChildResource(3|yes|Lbl)"), c.calls());
    }
}
