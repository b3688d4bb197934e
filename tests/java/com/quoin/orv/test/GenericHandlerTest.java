package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.quoin.orv.admin.server.util.ORVResource;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * The generic handlers through the bridge: the two kinds without a provider
 * of their own (9 and 13) answer with empty results and an "Up" state, and
 * the generic is-child test answers "not a child" for every type whose
 * is-child slot it holds, except a data service.
 */
class GenericHandlerTest {
    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape("""
            {"logical_hosts": [{"name": "lh1"}], "data_services": [{"name": "oracle"}],
             "instances": [{"ds": "oracle", "name": "ora1", "lh": "lh1"}]}""");

    @Test
    void kindsNineAndThirteenAreUpWithNothingElse() {
        for (int type : new int[] {9, 13}) {
            for (String name : List.of("anything", "", "lh1.ORACLE.ora1")) {
                // Each state query gets a record of its own.
                assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(type, name));
                assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(type, name));
                assertEquals(NOTHING, NetSim.props(type, name));
                assertEquals(NOTHING, NetSim.children(type, name));
                assertEquals(FAILED, NetSim.childTypes(type, name));  // no child types: no callback
                assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(type, name));
                assertEquals(FAILED, NetSim.isChild(type, name, 3, "lh1.ORACLE.ora1"));
            }
        }
    }

    @Test
    void onlyADataServiceHasChildrenByTheGenericTest() {
        for (int type : new int[] {3, 5, 7, 9, 12, 13, 14}) {
            for (int childType : new int[] {2, 3, 5}) {
                assertEquals(FAILED, NetSim.isChild(type, "ORACLE", childType, "lh1.ORACLE.ora1"), type + "/" + childType);
            }
        }
        assertEquals(List.of("=1", "createChildResource(3|lh1.ORACLE.ora1|ora1)"),
                     NetSim.isChild(2, "ORACLE", 3, "lh1.ORACLE.ora1"));
    }

    @Test
    void dataServicesAndInstancesHaveNoPrimaries() {
        for (int type : new int[] {2, 3}) {
            assertEquals(NOTHING, NetSim.ask(type, "ORACLE", ORVResource::queryPrimaries));
            assertEquals(NOTHING, NetSim.ask(type, "lh1.ORACLE.ora1", ORVResource::queryPrimaries));
            assertEquals(NOTHING, NetSim.ask(type, "ORACLE", ORVResource::queryPossiblyMastered));
        }
        assertEquals(NOTHING, NetSim.ask(3, "lh1.ORACLE.ora1", ORVResource::queryAffiliates));
        assertEquals(List.of(), sim.runs());
    }
}
