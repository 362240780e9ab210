/*
 * Builds the copied lines and their RTF document from plain data, keeping nothing between calls.
 * CopyNodeLine makes one line from one node, indented relative to the level that TopLevelOf finds
 * for the whole list, so a caller computes that level first and passes it along with every node.
 * CopyLinesRtf then wraps the finished lines, escaping them on the way.
 */
#include "client/tasks/srcCopyTaskDetailRules.h"

#include "foundation/AppAddress.h"
#include "foundation/srcPrjDataTask.h"

#include <algorithm>
#include <cstdio>

namespace {

// Text of an RTF group: its control characters escaped, bytes above 127 as hex escapes.
std::string RtfText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        // Plain char may be signed: byte 0xE9 would then be negative, miss the test for 0x80 and
        // up, and print as more than two hex digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// A field instruction's quoted argument: the field's own escapes first, then the RTF ones.
std::string RtfQuoted(const std::string& text) {
    // Both escapings add up: one backslash becomes two for the field and then four in the RTF, and
    // a quote becomes a backslash and a quote, then two backslashes and a quote.
    std::string escaped;
    for (const char ch : text) {
        if (ch == '\\' || ch == '"') {
            escaped += '\\';
        }
        escaped += ch;
    }
    return RtfText(escaped);
}

} // namespace

TCopyLine CopyNodeLine(const TCopyNameOptions& options, const TCopyLineNode& node, int topLevel) {
    TCopyLine line;
    // Level 3 under top level 1 gives 4 spaces. The test keeps the difference positive, so the
    // cast to size_t cannot wrap.
    if (options.Indentation && node.Level > topLevel) {
        line.Indent.assign(static_cast<size_t>(2 * (node.Level - topLevel)), ' ');
    }
    if (!node.Task) {
        line.Text = node.Caption;
        return line;
    }
    const TTaskBase& task = *node.Task;
    const std::string address = BuildTaskAddress(task.GetMainPrjNo(), task.GetPrjNo(), task.No);
    std::string& text = line.Text;
    const auto add = [&](const std::string& item) {
        // The separator depends on the text so far, not on the item: an empty first item leaves no
        // separator behind, while an empty later one still adds its own.
        if (!text.empty()) {
            text += options.Separator;
        }
        text += item;
    };
    if (options.Address) {
        add(address);
    }
    if (options.Hierarchy && node.TreeContainer) {
        add(node.NamePath);
    }
    if (options.Type) {
        // For a coordination view's task this stays null, so its ClassID is shown whatever its
        // icon mode.
        const auto* tree = node.TreeContainer ? dynamic_cast<const TTaskInfoData*>(&task) : nullptr;
        // A container with supportive icons has no class to show, only its place.
        add(tree && !tree->StatusIconMode ? std::string() : task.ClassID);
    }
    if (options.Number) {
        add(std::to_string(task.GetMainPrjNo()) + "." + std::to_string(task.No));
    }
    switch (options.Date) {
    case 1:
        add(task.GetDateText("dd/MMM/yy"));
        break;
    case 2:
        add(task.GetDateText("MMM/yy"));
        break;
    case 3:
        add(task.GetQuarterText());
        break;
    default:
        break;
    }
    if (options.Name) {
        add(task.Name);
    }
    if (options.LogCount) {
        add("(" + std::to_string(task.LogCount) + ")");
    }
    if (options.Owner) {
        add(task.OwnerID);
    }
    if (options.Coordinator) {
        add(task.CoordinatorID);
    }
    if (options.Hyperlink) {
        line.Link = address;
    }
    return line;
}

int TopLevelOf(const std::vector<TCopyLineNode>& nodes) {
    // min_element returns the end iterator for an empty list, which must not be dereferenced.
    if (nodes.empty()) {
        return 0;
    }
    return std::min_element(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
        return a.Level < b.Level;
    })->Level;
}

std::string CopyLinesRtf(const std::vector<TCopyLine>& lines) {
    // Colour 1 black for "Normal text", 2 RGB(244, 88, 0) for "Jump"; Tahoma 11.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red244\\green88\\blue0;}"
                      "{\\stylesheet{\\s0\\f0\\fs22\\cf1 Normal text;}{\\*\\cs1\\f0\\fs22\\ul\\cf2 "
                      "Jump;}}\n";
    for (const TCopyLine& line : lines) {
        // Plain resets the character format, so a link's look cannot run on into the next line.
        // The space after the last control word ends that word and is swallowed; the indentation's
        // own spaces follow it and are kept.
        rtf += "\\pard\\plain\\f0\\fs22\\cf1 " + RtfText(line.Indent);
        if (line.Link.empty()) {
            rtf += RtfText(line.Text);
        } else {
            // The field holds the target in its instruction and the visible text in its result,
            // which a reader that ignores fields can still show.
            rtf += "{\\field{\\*\\fldinst HYPERLINK \"" + RtfQuoted(line.Link)
                + "\"}{\\fldrslt{\\cs1\\f0\\fs22\\ul\\cf2 " + RtfText(line.Text) + "}}}";
        }
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}
