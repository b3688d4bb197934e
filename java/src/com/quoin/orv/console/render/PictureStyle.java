package com.quoin.orv.console.render;

import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.WalkedTree;
import java.util.List;
import java.util.function.Function;

/**
 * How the cluster picture draws what the library reported: the fill, frame
 * and line style of each state, the colours of its lines, its font, the
 * frame of a box, and the legend that says what each of them means.
 */
final class PictureStyle {
    /** How a state is drawn: fill, frame, and the frame's line style. */
    record Look(String name, String fill, String frame, String style) {}

    static final Look UP = new Look("up", "#c8e6c9", "#2e7d32", "solid");
    static final Look DOWN = new Look("down", "#ffcdd2", "#c62828", "solid");
    static final Look FAILED = new Look("failed", "#ef9a9a", "#8e0000", "solid");
    static final Look IN_DOUBT = new Look("in doubt", "#fff59d", "#f9a825", "solid");
    static final Look UNKNOWN = new Look("unknown", "#e0e0e0", "#616161", "solid");
    static final Look NO_ANSWER = new Look("no answer", "#ffffff", "#9e9e9e", "dashed");
    static final List<Look> LOOKS = List.of(UP, DOWN, FAILED, IN_DOUBT, UNKNOWN, NO_ANSWER);

    static final String CURRENT_PRIMARY = "#1565c0";
    static final String POSSIBLE_PRIMARY = "#78909c";
    static final String WIRE = "#5d4037";
    static final String FONT = "Helvetica";

    private PictureStyle() {}

    static Look look(WalkedTree.Entry e) {
        if (!e.answered(Query.STATE)) return NO_ANSWER;
        return switch (e.visit().resource().stateCode) {
            case 1 -> UP;
            case 2 -> DOWN;
            case 3 -> FAILED;
            case 5 -> IN_DOUBT;
            default -> UNKNOWN;
        };
    }

    /** The legend: what each look and each kind of line means, as an HTML-like label. */
    static String legendTable() {
        StringBuilder t = new StringBuilder("<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"2\" CELLPADDING=\"2\" "
                + "COLOR=\"#9e9e9e\" BGCOLOR=\"#fafafa\">");
        t.append("<TR><TD COLSPAN=\"2\"><B>legend</B></TD></TR>");
        for (Look l : LOOKS) {
            t.append("<TR><TD BORDER=\"1\" COLOR=\"").append(l.frame()).append("\" BGCOLOR=\"").append(l.fill())
                    .append("\" WIDTH=\"24\"> </TD><TD ALIGN=\"LEFT\">").append(l.name()).append("</TD></TR>");
        }
        line(t, CURRENT_PRIMARY, "&#x2501;&#x2501;&#x2501;", "current primary: masters the logical host");
        line(t, POSSIBLE_PRIMARY, "<B>- - - -</B>", "can master the logical host");
        line(t, WIRE, "&#x2500;&#x2500;&#x2500;", "SCI port to its attached host");
        line(t, UP.frame(), "&#x2500;&#x2500;&#x2500;", "instance on its logical host");
        t.append("<TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\"><FONT POINT-SIZE=\"9\">under each node: its adapter failover "
                + "groups</FONT></TD></TR><TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\"><FONT POINT-SIZE=\"9\">"
                + "(the active adapter in bold)</FONT></TD></TR>");
        t.append("</TABLE>");
        return t.toString();
    }

    private static void line(StringBuilder t, String colour, String sample, String meaning) {
        t.append("<TR><TD><FONT COLOR=\"").append(colour).append("\">").append(sample)
                .append("</FONT></TD><TD ALIGN=\"LEFT\">").append(meaning).append("</TD></TR>");
    }

    static StringBuilder table(Look look) {
        return new StringBuilder("<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"1\" CELLPADDING=\"3\" STYLE=\"rounded")
                .append(look == NO_ANSWER ? ",dashed" : "").append("\" COLOR=\"").append(look.frame())
                .append("\" BGCOLOR=\"").append(look.fill()).append("\">");
    }

    /** A light version of the state's fill, for the frame around a node and its groups. */
    static String tint(Look look) {
        Function<Integer, Integer> lighten = c -> c + (255 - c) * 2 / 3;
        int rgb = Integer.parseInt(look.fill().substring(1), 16);
        int r = lighten.apply(rgb >> 16 & 255), g = lighten.apply(rgb >> 8 & 255), b = lighten.apply(rgb & 255);
        return String.format("#%02x%02x%02x", r, g, b);
    }

    static String stateClass(Look look) {
        return "state-" + look.name().replace(' ', '-');
    }
}
