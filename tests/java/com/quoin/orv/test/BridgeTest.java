package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.quoin.orv.admin.server.util.ORVResource;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** The library's own dispatch tables, through the JNI entry points. */
class BridgeTest {
    @Test
    void aDataServiceHasInstancesAsItsOneChildType() {
        ORVResource ds = new ORVResource(2, "ORACLE");
        assertEquals(1, ds.queryChildTypes());
        assertEquals(List.of("addToFactoryTable(1|[3])"), ds.calls());
    }

    @ParameterizedTest
    @ValueSource(ints = {3, 9, 13})
    void typesWithoutChildrenAnswerZeroWithoutACallback(int type) {
        ORVResource r = new ORVResource(type, "lh1.ORACLE.ora1");
        assertEquals(0, r.queryChildTypes());
        assertEquals(List.of(), r.calls());
    }

    @ParameterizedTest
    @ValueSource(ints = {-5, 0, 17, 19, 20, 4096})
    void codesOutsideTheTablesAnswerZeroWithOneLine(int type) {
        ORVResource r = new ORVResource(type, "x");
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, r.queryState());
            assertEquals(0, r.queryChildren());
            assertEquals(0, r.queryIsChild(5, "y"));
        });
        assertEquals(("ORV:: ORVResourceImp: No provider for resource type " + type + ".\n").repeat(3), out);
        assertEquals(List.of(), r.calls());
    }

    @Test
    void aNullNameAnswersZeroWithAMessage() {
        ORVResource r = new ORVResource(2, null);
        String out = TestEnv.captureStdout(() -> assertEquals(0, r.queryChildTypes()));
        assertEquals("ORV:: ORVResourceImp: Null resource name for resource type 2.\n", out);
        assertEquals(List.of(), r.calls());
    }
}
